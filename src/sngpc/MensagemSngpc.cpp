/*
 * Builds the monthly SNGPC movement file (root mensagemSNGPC) as a list of lines. It writes the
 * header, then entries, consumer sales, transfers, distributor sales and losses, in that order.
 * Each movement is assembled in a Bloco, which collects its lines and its problems. A movement
 * block reaches Resultado::linhas only when it has no problems, and each problem becomes a line in
 * Resultado::inconsistencias, introduced by a description of the note or loss. Note items get a
 * Bloco of their own, so a faulty item is left out and listed while the rest of its note is kept.
 * Montagem carries the emitter's CNPJ into every note header.
 */
#include "sngpc/MensagemSngpc.h"

#include "frame/Funcoes.h"
#include "platform/text/Latin1.h"
#include "sngpc/EstadoTransmissao.h"

#include <QSet>

namespace MensagemSngpc {

QString Resultado::texto() const
{
    QString t;
    qsizetype tamanho = 0;
    // The exact size is reserved: each line plus 2 for its CR LF.
    for (const QString &l : linhas)
        tamanho += l.size() + 2;
    t.reserve(tamanho);
    for (const QString &l : linhas) {
        t += l;
        t += QLatin1String("\r\n");
    }
    return t;
}

namespace {

const QSet<QString> &conjunto(std::initializer_list<const char *> valores, QSet<QString> &s)
{
    // The set is filled on its first call only; each caller passes its own static set, and an
    // empty set marks that first call.
    if (s.isEmpty())
        for (const char *v : valores)
            s.insert(QString::fromLatin1(v));
    return s;
}

const QSet<QString> &ufs()
{
    static QSet<QString> s;
    return conjunto({"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                     "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"},
                    s);
}

const QSet<QString> &conselhos()
{
    static QSet<QString> s;
    return conjunto({"CRM", "CRMV", "CRO", "CRF", "RMS"}, s);
}

const QSet<QString> &tiposDocumento()
{
    static QSet<QString> s;
    return conjunto({"1", "2", "4", "5", "6", "7", "8", "10", "11", "13", "14", "19", "20", "21", "22", "38", "39",
                     "40", "50", "62"},
                    s);
}

const QSet<QString> &orgaos()
{
    static QSet<QString> s;
    return conjunto({"CRA",   "CRE",  "CREA", "CRF",  "DGPC", "DPF",   "IDAMP", "IFP",  "IN",     "JUNTA",  "MAER",
                     "MEX",   "MM",   "OAB",  "SEJSP", "SES", "SESP",  "SJS",   "SJTC", "SSIPT",  "SSP",    "VACIV",
                     "VAMEN", "PM",   "ITB",  "CRM",  "CBM",  "DIC",   "CFP",   "CRO",  "COREN",  "CFN",    "MRE",
                     "CRCI",  "CRB",  "CRN",  "CFE",  "CRC",  "CRP",   "CRQ",   "ANVISA", "GOVEST", "PREF", "CRBM",
                     "IPF",   "CREFITO", "CRMV", "MTE", "CRFA", "CORECON", "SDS", "SRF"},
                    s);
}

bool entre(const QString &v, int minimo, int maximo)
{
    bool ok = false;
    // A text toInt cannot read ("" or "1a") fails. Leading zeros pass, so "03" counts as 3 for the
    // range 1 to 3.
    const int n = v.toInt(&ok);
    return ok && n >= minimo && n <= maximo;
}

// A date of years 1 to 9999 written digit by digit, as QDate::toString would with "dd/MM/yyyy" (dma)
// or "yyyy-MM-dd" (iso): toString parses its format again for every date, and every note and item
// of the month writes some. Other years and invalid dates take toString's own way.
QString digitos(const QDate &d, bool diaPrimeiro)
{
    int ano = 0, mes = 0, dia = 0;
    d.getDate(&ano, &mes, &dia);
    if (!d.isValid() || ano < 1 || ano > 9999)
        return d.toString(diaPrimeiro ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy-MM-dd"));
    // Writes the two digits of a value from 0 to 99. A year is split into ano / 100 and ano % 100,
    // so 2024 gives "20" "24" and 987 gives "09" "87", padded as yyyy pads.
    const auto dois = [](char16_t *p, int n) { p[0] = char16_t(u'0' + n / 10); p[1] = char16_t(u'0' + n % 10); };
    char16_t t[10];
    if (diaPrimeiro) {
        dois(t, dia);
        t[2] = u'/';
        dois(t + 3, mes);
        t[5] = u'/';
        dois(t + 6, ano / 100);
        dois(t + 8, ano % 100);
    } else {
        dois(t, ano / 100);
        dois(t + 2, ano % 100);
        t[4] = u'-';
        dois(t + 5, mes);
        t[7] = u'-';
        dois(t + 8, dia);
    }
    return QString(reinterpret_cast<const QChar *>(t), 10);
}
// An invalid date gives an empty string rather than going through toString.
QString dma(const QDate &d) { return d.isValid() ? digitos(d, true) : QString(); }
QString iso(const QDate &d) { return d.isValid() ? digitos(d, false) : QString(); }

// The value rules of the file.
QString trim(const QString &s) { return trimBlanks(s); }
QString registro(const QString &s) { return trim(SomenteNumeros(s)); }
// Digits and the letters of an alphanumeric CNPJ, never cut.
QString cnpj(const QString &s) { return normalizeCpfCnpj(s); }
// The dots are removed, so "F32.1" becomes "F321" and fits the 4 characters checked for the
// patient.
QString cid(const QString &s) { return trim(s).remove(u'.'); }

// A quantity as the file writes it: a whole number from 1 to 999,999; empty when it is not one.
QString quantidade(const QVariant &v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Fractions and values out of range give an empty string: 2.0 gives "2", while 0.5 and 1000000
    // give "".
    if (!ok || d < 1 || d > 999999 || d != double(qint64(d)))
        return {};
    return QString::number(qint64(d));
}

// Most values are plain: ASCII letters, digits and blanks that need neither mapping nor escaping.
bool textoSimples(const QString &valor)
{
    for (const QChar c : valor) {
        const char16_t u = c.unicode();
        // Code units from 0x80 up, control characters and the characters escaping may change all
        // take the slow path.
        if (u >= 0x80 || u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'')
            return false;
    }
    return true;
}

// What the file holds for `valor` (before XML escaping): Windows punctuation mapped to plain
// characters ("…" becomes "..."), control characters made blanks. Lengths are counted on this.
QString noArquivo(const QString &valor)
{
    // A plain value is returned as it is, so its length is the one the file holds.
    return textoSimples(valor) ? valor : Latin1::blankControls(Latin1::mapPunctuation(valor));
}

// A character as a list names it: itself when it shows, else its code ("U+0085"), since an invisible
// character between parentheses reads as nothing.
QString nomeCaractere(const QString &c)
{
    // A two-unit string is taken as a surrogate pair and gives one code point; otherwise its
    // single unit is used.
    const char32_t u = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
    const QChar::Category cat = QChar::category(u);
    const bool visivel = QChar::isPrint(u) && cat != QChar::Separator_Space && cat != QChar::Separator_Line
                         && cat != QChar::Separator_Paragraph;
    // An invisible character is named by its code, with at least 4 upper-case hex digits, for
    // example "U+0085".
    return visivel ? c : QStringLiteral("U+%1").arg(quint32(u), 4, 16, QLatin1Char('0')).toUpper();
}

// A person's name as a list shows it: the invisible characters made blanks.
QString nomeVisivel(const QString &nome)
{
    QString r;
    for (const QChar c : nome)
        r += QChar::isPrint(c.unicode()) ? c : QChar(u' ');
    // simplified() then joins runs of blanks and trims the ends.
    return r.simplified();
}

// The values ANVISA tells movements apart by: a control character made a blank there would send
// another batch or document, so the movement is listed instead. In names a blank is harmless.
bool chaveAnvisa(const QString &tag)
{
    return tag == u"numeroLoteMedicamento" || tag == u"numeroDocumento" || tag == u"numeroRegistroProfissional";
}

// Collects the lines of one movement and what is wrong with it; the movement reaches the file only
// when nothing in its header is wrong.
class Bloco
{
public:
    // The block appends to the result's list by reference, so that list must outlive the block;
    // Montagem's r does.
    explicit Bloco(QStringList &inconsistencias) : m_inconsistencias(inconsistencias) {}

    void abre(const QString &tag) { m_linhas << u'<' + tag + u'>'; }
    void fecha(const QString &tag) { m_linhas << QStringLiteral("</") + tag + u'>'; }
    // The person whose values the next elements hold ("do comprador Maria Lima"), named in their
    // faults; empty when the movement's own description names them.
    void titular(const QString &papel, const QString &nome)
    {
        // An empty role clears the person, which each group does once its elements are written.
        m_titular = papel.isEmpty() ? QString() : u' ' + papel + u' ' + nomeVisivel(trim(nome));
    }
    // `corte` > 0: the value is cut to that many characters of what the file holds, so a mapping
    // that lengthens it ("…" to "...") never makes it longer than the schema allows.
    void elemento(const QString &tag, const QString &valor, qsizetype corte = 0)
    {
        QString linha;
        linha.reserve(2 * tag.size() + valor.size() + 5);
        linha += u'<';
        linha += tag;
        linha += u'>';
        // A plain value is cut as it stands, since it is what the file holds.
        if (textoSimples(valor)) {
            linha += corte > 0 ? valor.left(corte) : valor;
        } else {
            QString mapeado = Latin1::mapPunctuation(valor);
            // The cut comes after mapping, so a 99-character name ending in "…" grows to 101
            // characters and is cut back to 100.
            if (corte > 0)
                mapeado.truncate(corte);
            const QString texto = Latin1::blankControls(mapeado);
            // A blanked control character is a fault only in the key fields; in other fields the
            // blank is written.
            if (texto != mapeado && chaveAnvisa(tag))
                falha(QStringLiteral("o campo %1%2 tem caracteres de controle").arg(tag, m_titular));
            QStringList fora = Latin1::unmappable(texto);
            if (!fora.isEmpty()) {
                for (QString &c : fora)
                    c = nomeCaractere(c);
                falha(QStringLiteral("o campo %1%2 tem caracteres não aceitos pela Anvisa (%3)")
                          .arg(tag, m_titular, fora.join(u' ')));
            }
            // Escaping follows the cut, so the escaped line may be longer than corte; the limit
            // applies to the unescaped text.
            linha += Latin1::escapeXml(texto);
        }
        linha += QLatin1String("</");
        linha += tag;
        linha += u'>';
        m_linhas << linha;
    }
    void data(const QString &tag, const QDate &d, const QString &nome)
    {
        // The element is still written with an empty value; the fault keeps the block out of the
        // file.
        if (!d.isValid())
            falha(QStringLiteral("está sem ") + nome);
        elemento(tag, iso(d));
    }
    void exige(bool condicao, const QString &problema)
    {
        if (!condicao)
            falha(problema);
    }
    void falha(const QString &problema) { m_problemas << problema; }
    bool valido() const { return m_problemas.isEmpty(); }
    // Lists the problems under `origem`; true when there were none.
    bool conclui(const QString &origem)
    {
        // Each problem becomes "origem, problem!".
        for (const QString &p : m_problemas)
            m_inconsistencias << origem + QStringLiteral(", ") + p + u'!';
        return m_problemas.isEmpty();
    }
    QStringList &linhas() { return m_linhas; }

private:
    QStringList &m_inconsistencias;
    QStringList m_linhas;
    QStringList m_problemas;
    QString m_titular;
};

QString origemNota(const Nota &n, const QString &rotuloPessoa, const QString &nomePessoa)
{
    QString t = n.desTipoOperacao + QStringLiteral(" Nota Fiscal:") + n.numNf + QStringLiteral(" Data:") + dma(n.datNf);
    if (!rotuloPessoa.isEmpty())
        t += u' ' + rotuloPessoa + u':' + nomePessoa;
    return t;
}

QString origemItem(const QString &origem, const QString &registroArmazenado, const QString &produto)
{
    return origem + QStringLiteral(". O medicamento ") + registroArmazenado + QStringLiteral(" / ") + produto;
}

// registroMSMedicamento, numeroLoteMedicamento, quantidadeMedicamento and unidadeMedidaMedicamento of
// an item (every block writes them in this order).
void medicamento(Bloco &b, const QString &registroArmazenado, const QString &loteArmazenado,
                 const QVariant &qtd, const QString &unidade)
{
    const QString reg = registro(registroArmazenado);
    // A registration must be 13 digits and start with 1.
    b.exige(reg.size() == 13 && reg.startsWith(u'1'), QStringLiteral("está com o nº de registro Min. Saúde inválido"));
    b.elemento(QStringLiteral("registroMSMedicamento"), reg);
    // A batch is never cut: its first 20 characters may be another batch of the same medicine.
    const QString lote = trim(loteArmazenado);
    // The length is counted after mapping, with the same measure that elemento's cut uses.
    b.exige(noArquivo(lote).size() <= 20, QStringLiteral("está com o lote ") + lote + QStringLiteral(" maior que 20 caracteres"));
    b.elemento(QStringLiteral("numeroLoteMedicamento"), lote);
    const QString q = quantidade(qtd);
    b.exige(!q.isEmpty(), QStringLiteral("está com a quantidade ") + qtd.toString()
                              + QStringLiteral(" fora do intervalo de 1 a 999.999"));
    b.elemento(QStringLiteral("quantidadeMedicamento"), q);
    b.exige(!unidade.isEmpty(), QStringLiteral("está sem unidade de medida"));
    // An empty unit passes this test, so it is reported only once, as missing.
    b.exige(unidade.isEmpty() || unidade == u"1" || unidade == u"2",
            QStringLiteral("está com a unidade de medida ") + unidade + QStringLiteral(" inválida"));
    b.elemento(QStringLiteral("unidadeMedidaMedicamento"), unidade);
}

bool soDigitos(const QString &s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The header of an entry or a transfer exit. The person's CNPJ (origin of an entry, destination of
// an exit) is checked only when the note has its person; a missing one is listed on its own. An
// alphanumeric CNPJ of the establishment is told once, by the file's header, not by every note.
void cabecalhoNota(Bloco &b, const QString &tag, const Nota &n, const QString &origem, const QString &destino,
                   bool pessoaNaOrigem, bool emissorAlfanumerico)
{
    const auto confere = [&](const QString &valor, bool daPessoa, const QString &qual) {
        // The person's CNPJ is skipped when the note has no person, since that is listed on its
        // own. The establishment's CNPJ is skipped when it is alphanumeric, since the file header
        // reports it.
        if (daPessoa ? !n.temPessoa : emissorAlfanumerico)
            return;
        if (cnpjAlfanumerico(valor))
            b.falha(motivoCnpjAlfanumerico(valor));
        else
            b.exige(valor.size() == 14 && soDigitos(valor), QStringLiteral("está com o CNPJ de ") + qual
                                                                 + QStringLiteral(" inválido"));
    };
    b.abre(tag);
    // The note number keeps its digits only, cut to 9.
    const QString numero = SomenteNumeros(n.numNf).left(9);
    b.exige(!numero.isEmpty(), QStringLiteral("está sem número da nota fiscal"));
    b.elemento(QStringLiteral("numeroNotaFiscal"), numero);
    const QString tipo = trim(n.codAnvisa);
    b.exige(entre(tipo, 1, 3), QStringLiteral("está com o tipo de operação Anvisa inválido"));
    b.elemento(QStringLiteral("tipoOperacaoNotaFiscal"), tipo);
    b.data(QStringLiteral("dataNotaFiscal"), n.datNf, QStringLiteral("data da nota fiscal"));
    // In an entry the person is the origin and the establishment the destination; transferencia
    // passes false to swap them.
    confere(origem, pessoaNaOrigem, QStringLiteral("origem"));
    b.elemento(QStringLiteral("cnpjOrigem"), origem);
    confere(destino, !pessoaNaOrigem, QStringLiteral("destino"));
    b.elemento(QStringLiteral("cnpjDestino"), destino);
    b.fecha(tag);
}

struct Montagem
{
    const Movimento &m;
    Resultado r;
    QString cnpjEmissor;
    bool emissorAlfanumerico = false;

    void entrada(const Nota &n)
    {
        const QString origem = origemNota(n, QStringLiteral("Fornecedor"), n.nomPessoa);
        Bloco b(r.inconsistencias);
        b.abre(QStringLiteral("entradaMedicamentos"));
        b.exige(n.temPessoa, QStringLiteral("está sem fornecedor"));
        b.exige(!n.itens.isEmpty(), MsgNotaSemMedicamentos);
        cabecalhoNota(b, QStringLiteral("notaFiscalEntradaMedicamento"), n, cnpj(n.cpfCnpjPessoa), cnpjEmissor, true,
                      emissorAlfanumerico);
        // Items collect in their own list so that only passing items join the note. The note's
        // block is still concluded on its own problems alone.
        QStringList itens;
        for (const Item &i : n.itens) {
            Bloco bi(r.inconsistencias);
            bi.abre(QStringLiteral("medicamentoEntrada"));
            bi.exige(i.classeTerapeutica == u"1" || i.classeTerapeutica == u"2",
                     QStringLiteral("está com a classe terapêutica inválida"));
            bi.elemento(QStringLiteral("classeTerapeutica"), i.classeTerapeutica);
            medicamento(bi, i.registro, i.lote, i.quantidade, i.unidade);
            bi.fecha(QStringLiteral("medicamentoEntrada"));
            if (bi.conclui(origemItem(origem, i.registro, i.produto)))
                itens += bi.linhas();
        }
        b.linhas() += itens;
        // The receipt date follows the items, as in the schema's order.
        b.data(QStringLiteral("dataRecebimentoMedicamento"), n.datOperacao, QStringLiteral("data de recebimento"));
        b.fecha(QStringLiteral("entradaMedicamentos"));
        if (b.conclui(origem))
            r.linhas += b.linhas();
    }

    void venda(const Nota &n)
    {
        const QString origem = origemNota(n, QStringLiteral("Prescritor"), n.nomPessoa);
        Bloco b(r.inconsistencias);
        b.abre(QStringLiteral("saidaMedicamentoVendaAoConsumidor"));
        b.exige(!n.itens.isEmpty(), MsgNotaSemMedicamentos);
        const QString receituario = trim(n.tipoReceituario);
        // The prescription type must be a number from 1 to 5.
        b.exige(entre(receituario, 1, 5), QStringLiteral("está sem tipo de receituário válido"));
        b.elemento(QStringLiteral("tipoReceituarioMedicamento"), receituario);
        // The notification number reuses the note number's digits, cut to 9, without a check.
        b.elemento(QStringLiteral("numeroNotificacaoMedicamento"), SomenteNumeros(n.numNf).left(9));
        b.data(QStringLiteral("dataPrescricaoMedicamento"), n.datOperacao, QStringLiteral("data da prescrição"));
        b.abre(QStringLiteral("prescritorMedicamento"));
        b.exige(n.temPessoa, QStringLiteral("está sem prescritor"));
        b.titular(QStringLiteral("do prescritor"), n.nomPessoa);
        b.elemento(QStringLiteral("nomePrescritor"), RemoveAcentos(trim(n.nomPessoa)), 100);
        const QString registroProfissional = RemovePontuacao(n.documentoPrescritor);
        // Without a prescriber only that is listed, not each of its missing values.
        b.exige(!n.temPessoa || (!registroProfissional.trimmed().isEmpty() && noArquivo(registroProfissional).size() <= 30),
                QStringLiteral("está com o registro profissional do prescritor inválido"));
        b.elemento(QStringLiteral("numeroRegistroProfissional"), registroProfissional);
        const QString conselho = trim(n.conselhoPrescritor);
        b.exige(!n.temPessoa || conselhos().contains(conselho), QStringLiteral("está com o conselho do prescritor inválido"));
        b.elemento(QStringLiteral("conselhoProfissional"), conselho);
        const QString ufConselho = trim(n.ufConselho);
        b.exige(!n.temPessoa || ufs().contains(ufConselho), QStringLiteral("está sem a UF do conselho do prescritor"));
        b.elemento(QStringLiteral("UFConselho"), ufConselho);
        b.titular({}, {});
        b.fecha(QStringLiteral("prescritorMedicamento"));
        const QString uso = trim(n.tipoUso);
        b.exige(uso == u"1" || uso == u"2", QStringLiteral("está sem o tipo de uso"));
        b.elemento(QStringLiteral("usoMedicamento"), uso);

        // The buyer group is written only when the client has a non-blank name.
        if (!trim(n.nomCliente).isEmpty()) {
            b.abre(QStringLiteral("compradorMedicamento"));
            b.titular(QStringLiteral("do comprador"), n.nomCliente);
            b.elemento(QStringLiteral("nomeComprador"), RemoveAcentos(trim(n.nomCliente)), 100);
            const QString tipoDoc = trim(n.tipoDocumentoCliente);
            b.exige(tiposDocumento().contains(tipoDoc), QStringLiteral("está com o tipo de documento do comprador inválido"));
            b.elemento(QStringLiteral("tipoDocumento"), tipoDoc);
            // An alphanumeric CNPJ is kept whole: its digits alone would be another company's number.
            const QString alfanumerico = cnpj(n.cpfCnpjCliente);
            const QString cpf = cnpjAlfanumerico(alfanumerico) ? alfanumerico : SomenteNumeros(n.cpfCnpjCliente);
            QString documento;
            // Outside SRF the stored document comes first and the CPF/CNPJ fills in for it. Under
            // SRF the CPF/CNPJ comes first and must be 11 or 14 digits.
            if (n.orgaoCliente != u"SRF") {
                documento = !n.documentoCliente.isEmpty() ? RemovePontuacao(n.documentoCliente) : cpf;
            } else {
                documento = !trim(n.cpfCnpjCliente).isEmpty() ? cpf : RemovePontuacao(n.documentoCliente);
                if (cnpjAlfanumerico(documento))
                    b.falha(motivoCnpjAlfanumerico(documento));
                else
                    b.exige(SomenteNumeros(documento) == documento
                                && (documento.size() == 11 || documento.size() == 14),
                            QStringLiteral("está com o CPF/CNPJ do comprador inválido"));
            }
            b.exige(!documento.trimmed().isEmpty() && noArquivo(documento).size() <= 30,
                    QStringLiteral("está com o documento do comprador inválido"));
            b.elemento(QStringLiteral("numeroDocumento"), documento);
            const QString orgao = trim(n.orgaoCliente);
            b.exige(orgaos().contains(orgao), QStringLiteral("está com o órgão expedidor do comprador inválido"));
            b.elemento(QStringLiteral("orgaoExpedidor"), orgao);
            const QString uf = trim(n.ufCliente);
            b.exige(ufs().contains(uf), QStringLiteral("está sem a UF do documento do comprador"));
            b.elemento(QStringLiteral("UFEmissaoDocumento"), uf);
            b.titular({}, {});
            b.fecha(QStringLiteral("compradorMedicamento"));
        }
        // The patient group is written only for prescription type 5 with a patient name.
        if (!n.nomPaciente.isEmpty() && receituario == u"5") {
            b.abre(QStringLiteral("pacienteMedicamento"));
            b.titular(QStringLiteral("do paciente"), n.nomPaciente);
            b.elemento(QStringLiteral("nome"), trim(n.nomPaciente), 100);
            const QString idade = trim(n.idadePaciente);
            b.exige(entre(idade, 0, 999), QStringLiteral("está com a idade do paciente inválida"));
            b.elemento(QStringLiteral("idade"), idade);
            const QString unidadeIdade = trim(n.unidadeIdadePaciente);
            b.exige(unidadeIdade == u"1" || unidadeIdade == u"2", QStringLiteral("está sem a unidade da idade do paciente"));
            b.elemento(QStringLiteral("unidadeIdade"), unidadeIdade);
            const QString sexo = trim(n.sexoPaciente);
            b.exige(sexo == u"1" || sexo == u"2", QStringLiteral("está sem o sexo do paciente"));
            b.elemento(QStringLiteral("sexo"), sexo);
            const QString c = cid(n.cidPaciente);
            b.exige(noArquivo(c).size() <= 4, QStringLiteral("está com o CID do paciente inválido"));
            b.elemento(QStringLiteral("cid"), c);
            b.titular({}, {});
            b.fecha(QStringLiteral("pacienteMedicamento"));
        }
        QStringList itens;
        for (const Item &i : n.itens) {
            Bloco bi(r.inconsistencias);
            bi.abre(QStringLiteral("medicamentoVenda"));
            // "Y" is written as an empty value; any other value must be empty, "S" or "N".
            const QString usoProlongado = i.usoProlongado == u"Y" ? QString() : trim(i.usoProlongado);
            bi.exige(usoProlongado.isEmpty() || usoProlongado == u"S" || usoProlongado == u"N",
                     QStringLiteral("está com o uso prolongado inválido"));
            bi.elemento(QStringLiteral("usoProlongado"), usoProlongado);
            medicamento(bi, i.registro, i.lote, i.quantidade, i.unidade);
            bi.fecha(QStringLiteral("medicamentoVenda"));
            if (bi.conclui(origemItem(origem, i.registro, i.produto)))
                itens += bi.linhas();
        }
        b.linhas() += itens;
        b.data(QStringLiteral("dataVendaMedicamento"), n.datNf, QStringLiteral("data da venda"));
        b.fecha(QStringLiteral("saidaMedicamentoVendaAoConsumidor"));
        if (b.conclui(origem))
            r.linhas += b.linhas();
    }

    void transferencia(const Nota &n)
    {
        const QString origem = origemNota(n, QStringLiteral("Destino"), n.nomPessoa);
        Bloco b(r.inconsistencias);
        b.abre(QStringLiteral("saidaMedicamentoTransferencia"));
        b.exige(n.temPessoa, QStringLiteral("está sem destinatário"));
        b.exige(!n.itens.isEmpty(), MsgNotaSemMedicamentos);
        // tipoOperacaoNotaFiscal tells a transfer (2) from a distributor's sale (3, the kind's code).
        cabecalhoNota(b, QStringLiteral("notaFiscalTransferenciaMedicamento"), n, cnpjEmissor, cnpj(n.cpfCnpjPessoa),
                      false, emissorAlfanumerico);
        QStringList itens;
        for (const Item &i : n.itens) {
            Bloco bi(r.inconsistencias);
            bi.abre(QStringLiteral("medicamentoTransferencia"));
            medicamento(bi, i.registro, i.lote, i.quantidade, i.unidade);
            bi.fecha(QStringLiteral("medicamentoTransferencia"));
            if (bi.conclui(origemItem(origem, i.registro, i.produto)))
                itens += bi.linhas();
        }
        b.linhas() += itens;
        b.data(QStringLiteral("dataTransferenciaMedicamento"), n.datOperacao, QStringLiteral("data da transferência"));
        b.fecha(QStringLiteral("saidaMedicamentoTransferencia"));
        if (b.conclui(origem))
            r.linhas += b.linhas();
    }

    void perda(const Perda &p)
    {
        const QString origem = QStringLiteral("Perda ") + p.desMotivo + QStringLiteral(" Data:") + dma(p.datPerda)
                               + QStringLiteral(". O medicamento ") + p.registro + QStringLiteral(" / ") + p.produto
                               + QStringLiteral(" Lote:") + p.lote;
        Bloco b(r.inconsistencias);
        // A loss whose operation date is before its loss date is refused; an invalid date is
        // reported by data() instead.
        b.exige(!(p.datPerda.isValid() && p.datOperacao.isValid() && p.datOperacao < p.datPerda),
                QStringLiteral("foi registrada antes da data da perda"));
        b.abre(QStringLiteral("saidaMedicamentoPerda"));
        b.exige(entre(p.motivo, 1, 10), QStringLiteral("está com o motivo da perda inválido"));
        b.elemento(QStringLiteral("motivoPerdaMedicamento"), p.motivo);
        b.abre(QStringLiteral("medicamentoPerda"));
        // A loss's medicine shares the loss's block, so a faulty item drops the whole loss.
        medicamento(b, p.registro, p.lote, p.quantidade, p.unidade);
        b.fecha(QStringLiteral("medicamentoPerda"));
        b.data(QStringLiteral("dataPerdaMedicamento"), p.datPerda, QStringLiteral("data da perda"));
        b.fecha(QStringLiteral("saidaMedicamentoPerda"));
        if (b.conclui(origem))
            r.linhas += b.linhas();
    }
};

} // namespace

// Example: "12ABC34501DE35" holds letters only among its first 12 characters and ends in 2 digits,
// so it is true; an all-digit CNPJ is false.
bool cnpjAlfanumerico(const QString &valor)
{
    // Twelve digits or capital letters, two check digits, a letter among them. Asked of every note
    // and sale of the month, so a plain walk rather than a pattern match.
    if (valor.size() != 14)
        return false;
    bool letra = false;
    for (qsizetype i = 0; i < 14; ++i) {
        const char16_t c = valor.at(i).unicode();
        if (i < 12 && c >= u'A' && c <= u'Z')
            letra = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return letra;
}

QString motivoCnpjAlfanumerico(const QString &valor)
{
    return QStringLiteral("o CNPJ ") + FormataCPFCNPJ(valor) + QStringLiteral(" é alfanumérico: ") + MsgCnpjAlfanumerico;
}

Resultado monta(const Movimento &m)
{
    // Montagem holds m, an empty result and the normalized emitter CNPJ.
    Montagem mt{m, {}, cnpj(m.cnpjEmissor)};
    mt.emissorAlfanumerico = cnpjAlfanumerico(mt.cnpjEmissor);
    Resultado &r = mt.r;
    {
        Bloco b(r.inconsistencias);
        // The two opening lines go before cabecalho.
        b.linhas() << LinhaDeclaracao << LinhaRaiz;
        b.abre(QStringLiteral("cabecalho"));
        if (mt.emissorAlfanumerico)
            b.falha(motivoCnpjAlfanumerico(mt.cnpjEmissor));
        else
            b.exige(mt.cnpjEmissor.size() == 14 && soDigitos(mt.cnpjEmissor),
                    QStringLiteral("está com o CNPJ inválido (") + m.cnpjEmissor + u')');
        b.elemento(QStringLiteral("cnpjEmissor"), mt.cnpjEmissor);
        // cpfTransmissor holds EstadoTransmissao::MarcadorCpf rather than a value from the
        // movement, written directly without elemento.
        b.linhas() << QStringLiteral("<cpfTransmissor>") + EstadoTransmissao::MarcadorCpf + QStringLiteral("</cpfTransmissor>");
        b.data(QStringLiteral("dataInicio"), m.inicio, QStringLiteral("data inicial"));
        b.data(QStringLiteral("dataFim"), m.fim, QStringLiteral("data final"));
        b.fecha(QStringLiteral("cabecalho"));
        // Header problems are listed under "Estabelecimento", but the header lines are written
        // either way.
        b.conclui(QStringLiteral("Estabelecimento"));
        r.linhas = b.linhas();
    }
    r.linhas << QStringLiteral("<corpo>") << QStringLiteral("<medicamentos>");
    for (const Nota &n : m.entradas)
        mt.entrada(n);
    for (const Nota &n : m.vendas)
        mt.venda(n);
    for (const Nota &n : m.transferencias)
        mt.transferencia(n);
    // Distributor sales use the transfer layout; their own operation code sets them apart.
    for (const Nota &n : m.vendasDistribuidor)
        mt.transferencia(n);
    for (const Perda &p : m.perdas)
        mt.perda(p);
    r.linhas << QStringLiteral("</medicamentos>") << QStringLiteral("<insumos></insumos>") << QStringLiteral("</corpo>")
             << QStringLiteral("</mensagemSNGPC>");
    return r;
}

} // namespace MensagemSngpc
