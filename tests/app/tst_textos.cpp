/*
 * Reads the built executable into memory once, then checks each table row by searching its raw
 * bytes. For a row, the wrong text must be absent and the corrected text present, in either of the
 * two encodings `contem` tries. An empty column turns off that half of the check, so a row can
 * assert only a removal or only an addition. Failing to read the executable stops the whole test
 * case before any row runs.
 */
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
        // Takes the string's UTF-16 buffer byte for byte in host order: 2 bytes per code unit, so
        // "Dica" becomes 8 bytes.
        const QByteArray utf16(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
        // Either encoding counts as present. The search is for one contiguous byte run, so a text
        // that exists only in pieces is not found.
        return m_programa.contains(texto.toUtf8()) || m_programa.contains(utf16);
    }

private slots:
    void initTestCase()
    {
        // The directory comes from a build-time macro, so the test reads the executable produced
        // by the same build.
        QFile f(QStringLiteral(QUIVAREL_BINARY_DIR "/quivarel"));
        // A failure in `initTestCase` ends the run, so no row runs against an empty buffer.
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        m_programa = f.readAll();
    }

    void textos_data()
    {
        QTest::addColumn<QString>("errado"); // empty: a text that was missing
        QTest::addColumn<QString>("certo");  // empty: a text that goes
        // The literals are decoded as UTF-8, so the accented texts compare as the same code points
        // the program holds.
        const auto linha = [](const char *nome, const char *errado, const char *certo) {
            QTest::newRow(nome) << QString::fromUtf8(errado) << QString::fromUtf8(certo);
        };
        // A closed date names its true reason.
        linha("antes do inventário", "", "não é posterior à data do inventário");
        linha("período fechado", "", "está num período fechado: a Anvisa já aceitou a transmissão até");
        // The backup's questions.
        linha("último envio", "Ultimo envio foi em: ", "Último envio foi em: ");
        linha("nenhum envio", "", "Nenhuma cópia foi enviada ainda.");
        linha("substituídos", "SUBSTITUIDOS", "SUBSTITUÍDOS pelos dados da cópia.");
        // An empty correct text: this row only asserts that the phrase no longer appears anywhere.
        linha("restauração perguntada uma vez", "Confirma Restauração ?", "");
        // Seen on screen.
        linha("salvar relatório", "Save report", "Salvar relatório");
        linha("abrir relatório", "Load report", "Abrir relatório");
        linha("arquivo inexistente", "File does not exist", "O arquivo não existe.");
        linha("data de início", "Data da Início", "Data de Início");
        linha("farmacêutico", "FARMACEUTICO RESPONSÁVEL", "FARMACÊUTICO RESPONSÁVEL");
        linha("data da NRB", "Data da RMNRB2", "Data da NRB");
        linha("quantidade devolvida", "", "Qtd. Devolvida");
        linha("à internet", "conectado a internet", "conectado à internet");
        linha("recálculo", "recalculo do estoque", "recálculo do estoque");
        linha("fim da atualização", "Fim atualização do estoque", "Fim da atualização do estoque");
        linha("CNPJ destinatário", "Cnpj Destinatário", "CNPJ Destinatário");
        linha("CNPJ emitente", "Cnpj Emitente", "CNPJ Emitente");
        linha("XML NFe", "Arquivo XML Nfe", "Arquivo XML NFe");
        linha("licença", "Nº Da Licença", "Nº da Licença");
        linha("e-mail de acesso", "Email de acesso", "E-mail de acesso");
        linha("entrada por compra", "Entrada Por Compra", "Entrada por Compra");
        linha("entrada por transferência", "Entrada Por Transferência", "Entrada por Transferência");
        // In the source, not met on screen.
        linha("maior", "MAOIR", "Deve ser MAIOR ou IGUAL à Data Fim.");
        linha("deve ser menor", "dever ser MENOR ou iGUAL", "deve ser MENOR ou IGUAL à data de recebimento");
        linha("arquivos", "aquivos", "arquivar os arquivos XML");
        linha("está instalado", "esta instalado", "está instalado");
        linha("está aguardando", "esta aguardando", "está aguardando");
        linha("última transmissão", "ultima transmissão", "última transmissão");
        linha("perda", "deve MENOR ou IGUAL data", "deve ser MENOR ou IGUAL à data de lançamento");
        linha("data da venda", "A data VENDA", "");
        linha("não validado", "NAO TER SIDO VALIDADO", "NÃO TER SIDO VALIDADO");
        linha("forem corrigidos", "for corrigido os erros", "forem corrigidos os erros");
        linha("data inicial", "Data inicial ser menor", "A data inicial deve ser menor que hoje");
        linha("os dados", "transmitir as dados", "transmitir os dados");
        linha("terapêutica", "CLASSE TERAPEUTICA", "CLASSE TERAPÊUTICA");
        linha("portanto", ", portando", ", portanto");
        linha("dados incompletos", "Dados do paciente está incompleto", "Dados do paciente estão incompletos");
        linha("não ser aceito", "poderá ser não ser", "o XML poderá não ser aceito");
        linha("local e data", "Loca e Data", "Local e Data");
        linha("tecla DEL", "<DEL)", "Pressione <DEL> para limpar a seleção.");
        linha("o arquivo XML", "o Arquivos XML", "o arquivo XML exportado");
        linha("pelo site", "via pelo site", "envio pelo site da Anvisa");
        linha("o programa grava", "o sngpc está tentando", "o QUIVAREL está tentando");
        linha("duplo clique", "Duplo Click", "Duplo clique para selecionar");
        linha("arquivos importados", "Arquivo NFe Importados", "Arquivos NFe Importados");
        linha("vírgula", "selecionado,clique", "selecionado, clique");
        linha("identificação", "número Identificação", "número de identificação");
        linha("utilizá-lo", "utiliza-lo", "utilizá-lo");
        linha("às novas", "devido as", "devido às novas");
        linha("sejam alterados", "seja alterado os", "sejam alterados os");
        linha("à política", "Devido a política", "Devido à política");
        linha("CNPJ filial", "Cnpj não é de uma filial", "CNPJ não é de uma filial");
        linha("SNGPC", "SNGCP", "Acesso ao SNGPC");
        linha("reparação em ferramentas", "REPARAÇÃO DE DADOS do menu Cópia de Segurança",
              "REPARAÇÃO DE DADOS do menu Ferramentas");
        linha("menu de medicamentos", "Cadastro->Produtos", "Cadastro de Medicamento → Medicamento");
        // Found by the spelling check of the literals.
        linha("CPF do transmissor", "Cpf do Transmissor", "CPF do Transmissor");
        linha("validando e-mail", "Validando Email", "Validando E-mail");
        linha("e-mail enviado", "Email enviado", "E-mail enviado");
        linha("item do inventário", "Item do Inventario", "Item do Inventário");
        // The wrong text keeps its trailing space, so the search is for that exact five-character
        // sequence anywhere in the executable.
        linha("CNPJ não cadastrado", "Cnpj ", "");
        // Double spaces inside messages.
        linha("dica", "Dica:  Informe", "Dica: Informe");
        linha("tela anterior", "tela  anterior", "tela anterior");
        // The wrong form is a period followed by three spaces; the correct form has a single
        // space.
        linha("aguarde", ".   Aguarde...", "Carregando a lista. Aguarde...");
        linha("sobre a NFe", "NFe  para", "sobre a NFe para fazer a importação");
    }
    void textos()
    {
        QFETCH(QString, errado);
        QFETCH(QString, certo);
        // A wrong text that is still found is reported by its own wording, so the failure names
        // the offending phrase.
        if (!errado.isEmpty())
            QVERIFY2(!contem(errado), qPrintable(errado));
        if (!certo.isEmpty())
            QVERIFY2(contem(certo), qPrintable(certo));
    }
};

QTEST_MAIN(TestTextos)
#include "tst_textos.moc"
