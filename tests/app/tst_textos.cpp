#include <QFile>
#include <QtTest>

// The words the program shows, checked in the built program itself: each wrong text is gone from
// every literal (as UTF-16, the form of QStringLiteral, and as UTF-8, the form of plain character
// literals) and its mended text is there.
class TestTextos : public QObject
{
    Q_OBJECT

    QByteArray m_programa;

    bool contem(const QString &texto) const
    {
        const QByteArray utf16(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
        return m_programa.contains(texto.toUtf8()) || m_programa.contains(utf16);
    }

private slots:
    void initTestCase()
    {
        QFile f(QStringLiteral(QUIVAREL_BINARY_DIR "/quivarel"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        m_programa = f.readAll();
    }

    void textos_data()
    {
        QTest::addColumn<QString>("errado"); // empty: a text that was missing
        QTest::addColumn<QString>("certo");  // empty: a text that goes
        // A closed date names its true reason.
        QTest::newRow("antes do inventário") << "" << "não é posterior à data do inventário";
        QTest::newRow("período fechado") << "" << "está num período fechado: a Anvisa já aceitou a transmissão até";
        // The backup's questions.
        QTest::newRow("último envio") << "Ultimo envio foi em: " << "Último envio foi em: ";
        QTest::newRow("nenhum envio") << "" << "Nenhuma cópia foi enviada ainda.";
        QTest::newRow("substituídos") << "SUBSTITUIDOS" << "SUBSTITUÍDOS pelos dados da cópia.";
        QTest::newRow("restauração perguntada uma vez") << "Confirma Restauração ?" << "";
        // Seen on screen.
        QTest::newRow("salvar relatório") << "Save report" << "Salvar relatório";
        QTest::newRow("abrir relatório") << "Load report" << "Abrir relatório";
        QTest::newRow("arquivo inexistente") << "File does not exist" << "O arquivo não existe.";
        QTest::newRow("data de início") << "Data da Início" << "Data de Início";
        QTest::newRow("farmacêutico") << "FARMACEUTICO RESPONSÁVEL" << "FARMACÊUTICO RESPONSÁVEL";
        QTest::newRow("data da NRB") << "Data da RMNRB2" << "Data da NRB";
        QTest::newRow("quantidade devolvida") << "" << "Qtd. Devolvida";
        QTest::newRow("à internet") << "conectado a internet" << "conectado à internet";
        QTest::newRow("recálculo") << "recalculo do estoque" << "recálculo do estoque";
        QTest::newRow("fim da atualização") << "Fim atualização do estoque" << "Fim da atualização do estoque";
        QTest::newRow("CNPJ destinatário") << "Cnpj Destinatário" << "CNPJ Destinatário";
        QTest::newRow("CNPJ emitente") << "Cnpj Emitente" << "CNPJ Emitente";
        QTest::newRow("XML NFe") << "Arquivo XML Nfe" << "Arquivo XML NFe";
        QTest::newRow("licença") << "Nº Da Licença" << "Nº da Licença";
        QTest::newRow("e-mail de acesso") << "Email de acesso" << "E-mail de acesso";
        QTest::newRow("entrada por compra") << "Entrada Por Compra" << "Entrada por Compra";
        QTest::newRow("entrada por transferência") << "Entrada Por Transferência" << "Entrada por Transferência";
        // In the source, not met on screen.
        QTest::newRow("maior") << "MAOIR" << "Deve ser MAIOR ou IGUAL à Data Fim.";
        QTest::newRow("deve ser menor") << "dever ser MENOR ou iGUAL" << "deve ser MENOR ou IGUAL à data de recebimento";
        QTest::newRow("arquivos") << "aquivos" << "arquivar os arquivos XML";
        QTest::newRow("está instalado") << "esta instalado" << "está instalado";
        QTest::newRow("está aguardando") << "esta aguardando" << "está aguardando";
        QTest::newRow("última transmissão") << "ultima transmissão" << "última transmissão";
        QTest::newRow("perda") << "deve MENOR ou IGUAL data" << "deve ser MENOR ou IGUAL à data de lançamento";
        QTest::newRow("data da venda") << "A data VENDA" << "A data da VENDA deve ser MENOR";
        QTest::newRow("não validado") << "NAO TER SIDO VALIDADO" << "NÃO TER SIDO VALIDADO";
        QTest::newRow("forem corrigidos") << "for corrigido os erros" << "forem corrigidos os erros";
        QTest::newRow("data inicial") << "Data inicial ser menor" << "A data inicial deve ser menor que hoje";
        QTest::newRow("os dados") << "transmitir as dados" << "transmitir os dados";
        QTest::newRow("terapêutica") << "CLASSE TERAPEUTICA" << "CLASSE TERAPÊUTICA";
        QTest::newRow("portanto") << ", portando" << ", portanto";
        QTest::newRow("dados incompletos") << "Dados do paciente está incompleto" << "Dados do paciente estão incompletos";
        QTest::newRow("não ser aceito") << "poderá ser não ser" << "o XML poderá não ser aceito";
        QTest::newRow("local e data") << "Loca e Data" << "Local e Data";
        QTest::newRow("tecla DEL") << "<DEL)" << "Pressione <DEL> para limpar a seleção.";
        QTest::newRow("o arquivo XML") << "o Arquivos XML" << "o arquivo XML exportado";
        QTest::newRow("pelo site") << "via pelo site" << "envio pelo site da Anvisa";
        QTest::newRow("o programa grava") << "o sngpc está tentando" << "o QUIVAREL está tentando";
        QTest::newRow("duplo clique") << "Duplo Click" << "Duplo clique para selecionar";
        QTest::newRow("arquivos importados") << "Arquivo NFe Importados" << "Arquivos NFe Importados";
        QTest::newRow("vírgula") << "selecionado,clique" << "selecionado, clique";
        QTest::newRow("identificação") << "número Identificação" << "número de identificação";
        QTest::newRow("utilizá-lo") << "utiliza-lo" << "utilizá-lo";
        QTest::newRow("às novas") << "devido as" << "devido às novas";
        QTest::newRow("sejam alterados") << "seja alterado os" << "sejam alterados os";
        QTest::newRow("à política") << "Devido a política" << "Devido à política";
        QTest::newRow("CNPJ filial") << "Cnpj não é de uma filial" << "CNPJ não é de uma filial";
        QTest::newRow("SNGPC") << "SNGCP" << "Acesso ao SNGPC";
        QTest::newRow("reparação em ferramentas")
            << "REPARAÇÃO DE DADOS do menu Cópia de Segurança" << "REPARAÇÃO DE DADOS do menu Ferramentas";
        QTest::newRow("menu de medicamentos") << "Cadastro->Produtos" << "Cadastro de Medicamento → Medicamento";
        // Found by the spelling check of the literals.
        QTest::newRow("CPF do transmissor") << "Cpf do Transmissor" << "CPF do Transmissor";
        QTest::newRow("validando e-mail") << "Validando Email" << "Validando E-mail";
        QTest::newRow("e-mail enviado") << "Email enviado" << "E-mail enviado";
        QTest::newRow("item do inventário") << "Item do Inventario" << "Item do Inventário";
        QTest::newRow("CNPJ não cadastrado") << "Cnpj " << "";
        // Double spaces inside messages.
        QTest::newRow("dica") << "Dica:  Informe" << "Dica: Informe";
        QTest::newRow("tela anterior") << "tela  anterior" << "tela anterior";
        QTest::newRow("aguarde") << ".   Aguarde..." << "Carregando a lista. Aguarde...";
        QTest::newRow("sobre a NFe") << "NFe  para" << "sobre a NFe para fazer a importação";
    }
    void textos()
    {
        QFETCH(QString, errado);
        QFETCH(QString, certo);
        if (!errado.isEmpty())
            QVERIFY2(!contem(errado), qPrintable(errado));
        if (!certo.isEmpty())
            QVERIFY2(contem(certo), qPrintable(certo));
    }
};

QTEST_MAIN(TestTextos)
#include "tst_textos.moc"
