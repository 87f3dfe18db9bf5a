/*
 * Shared helpers for the rest of the program: message boxes sent through the Dialogs singleton,
 * dates parsed day first and compared as a day count from 30/12/1899, text cleanup built on one
 * table of blank code points (also written out for SQLite), CPF/CNPJ check digits and masks, and
 * file, user and network probes. CarregaDadosEstabelecimento and CarregaDatasTransmissao fill the
 * global Estabelecimento from the open Database::current(), and every database routine here throws
 * Error when no database is open. The caption is retitled only after setMainCaptionAccess has
 * installed both callbacks. Sistema supplies the administrator mode, the online flag and an
 * optional program folder override.
 */
#include "frame/Funcoes.h"

#include "frame/global.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QRegularExpression>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

// ---- Message boxes ------------------------------------------------------------------------------

void MostraErro(const QString &mensagem)
{
    // In administrator mode the message is first written as UTF-8 to the trace file in the program
    // folder, replacing what was there. A failure throws before any dialog is shown, so the user
    // then sees only the thrown Error.
    if (Sistema.ModoAdministrador) {
        // The support trace: failing to write it is reported, not swallowed.
        QFile trace(Paths::join(programFolder(), NomeArquivoTraceErro));
        if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || trace.write(mensagem.toUtf8()) < 0 || !trace.flush())
            throw Error(QStringLiteral("Não foi possível gravar o arquivo ") + trace.fileName()
                        + QStringLiteral(": ") + trace.errorString());
    }
    Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), mensagem);
}

bool Confirma(const QString &mensagem)
{
    return Dialogs::instance().confirm(QStringLiteral("Confirmação"), mensagem);
}

void Informa(const QString &mensagem, const QString &caption)
{
    Dialogs::instance().message(Dialogs::Icon::Information, caption, mensagem);
}

// The three captions go to the dialog in fixed positions. A "Não" or "Talvez" caption made only of
// whitespace becomes empty and so hides its button. The "Sim" caption is passed through unchanged.
int ExibeMensagem(const QString &html, const QString &caption, int width, int height,
                  const QString &captionSim, const QString &captionNao, const QString &captionTalvez,
                  int glyphSim, int glyphNao, int glyphTalvez, int layout)
{
    // Positions are kept so the answer stays 1/2/3; an empty caption means a hidden button.
    const QStringList buttons{captionSim, captionNao.trimmed().isEmpty() ? QString() : captionNao,
                              captionTalvez.trimmed().isEmpty() ? QString() : captionTalvez};
    const Dialogs::ChoiceShape shape{width, height, {glyphSim, glyphNao, glyphTalvez}, layout};
    const int answer = Dialogs::instance().choose(caption, html, buttons, shape);
    // Any answer outside 1..3, such as a closed dialog, is reported as 0.
    return answer >= 1 && answer <= 3 ? answer : 0;
}

void DefineFormatosRegionais()
{
    // The British conventions are exactly these: 1,234.50 and 05/03/2024.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// ---- Values and dates ---------------------------------------------------------------------------

namespace {

// The origin of the day count: 30/12/1899 at midnight is 0 and 31/12/1899 is day 1.
const QDate DiaZero(1899, 12, 30);

// The date-time as the day count the program always computed with: days since 30/12/1899 with the
// time of day as the fraction (wall-clock, so a daylight-saving change does not shift it).
qint64 serialMs(const QDateTime &d)
{
    if (!d.isValid())
        return 0;
    // For example, 01/01/1900 12:00 gives 2 × 86400000 + 43200000 = 216000000. An invalid date
    // also gives 0, so callers read a serial of 0 as "no date".
    return DiaZero.daysTo(d.date()) * 86400000LL + d.time().msecsSinceStartOfDay();
}


// Places a two-digit year within 50 years of the current year. With a current year of 2024, 30
// gives 2030, 74 stays 2074, and 80 gives 2080, which is more than 2074 and so becomes 1980.
int anoDeDoisDigitos(int aa)
{
    const int atual = Clock::today().year();
    int ano = atual / 100 * 100 + aa;
    if (ano < atual - 50)
        ano += 100;
    else if (ano > atual + 50)
        ano -= 100;
    return ano;
}

} // namespace

// Accepts d/m/yyyy or d/m/yy, day first, optionally followed by whitespace and h:m or h:m:s, after
// trimming blanks. A missing time is midnight and missing seconds are 0. Impossible values such as
// 31/02 or hour 25 give an invalid QDateTime.
QDateTime parseDateTime(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = re.match(trimBlanks(texto));
    if (!m.hasMatch())
        return {};
    int ano = m.captured(3).toInt();
    if (m.capturedLength(3) == 2)
        ano = anoDeDoisDigitos(ano);
    const QDate data(ano, m.captured(2).toInt(), m.captured(1).toInt());
    const QTime hora = m.capturedLength(4) == 0
                           ? QTime(0, 0)
                           : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!data.isValid() || !hora.isValid())
        return {};
    return QDateTime(data, hora);
}

bool EhDataHoraValida(const QString &texto) { return parseDateTime(texto).isValid(); }

// Gives a − b in days, with the time as a fraction and up to 15 significant digits. Two days and
// six hours give "2.25". An invalid date counts as the origin, and a negative difference is
// reported as "0".
QString DiferencaDatas(const QDateTime &a, const QDateTime &b)
{
    const qint64 ms = serialMs(a) - serialMs(b);
    if (ms < 0)
        return QStringLiteral("0");
    return QString::number(ms / 86400000.0, 'g', 15);
}

QString AnoTexto(const QDateTime &data)
{
    // A date that is invalid, at the origin or before it falls back to today's year. The year is
    // zero-padded to four digits.
    const QDate d = serialMs(data) > 0 ? data.date() : Clock::today();
    return QString::number(d.year()).rightJustified(4, u'0');
}

qint64 MilissegundosEntre(const QDateTime &a, const QDateTime &b)
{
    const qint64 ms = serialMs(a) - serialMs(b);
    return ms < 0 ? -ms : ms;
}

// Gives whole years, one fewer while this year's birthday is still ahead. Born 20/06/2000 and
// checked on 19/06/2024, the result is 23. Someone born on 29/02 counts the year from 01/03 in
// non-leap years. A future birth date gives a negative number.
QString CalculaIdade(const QDate &nascimento)
{
    if (!nascimento.isValid())
        return {};
    const QDate hoje = Clock::today();
    int anos = hoje.year() - nascimento.year();
    if (hoje.month() < nascimento.month()
        || (hoje.month() == nascimento.month() && hoje.day() < nascimento.day()))
        --anos;
    return QString::number(anos);
}

// Takes the first two digits as the month and the rest as the year. "03/1990" becomes "031990":
// month 3 and year 1990, so the age is counted from 01/03/1990. "3/1990" becomes "31990": month 31
// is invalid, so the result is empty.
QString CalculaIdadeMesAno(const QString &mesAno)
{
    const QString digitos = SomenteNumeros(mesAno);
    if (digitos.isEmpty())
        return {};
    bool okMes = false, okAno = false;
    const int mes = digitos.left(2).toInt(&okMes);
    const int ano = digitos.mid(2).toInt(&okAno);
    const QDate data(ano, mes, 1);
    if (!okMes || !okAno || !data.isValid())
        return {};
    return CalculaIdade(data);
}

// Accepts yyyy?mm?dd or dd?mm?yyyy, where the separator is '-' if present, otherwise '/'. The
// parts are re-parsed so the day and month are validated: "2024-03-05" gives "05/03/2024". A time
// left in the year part, as in "05/03/2024 10:00", parses as non-midnight and is rejected.
QString FormataDataDMA(const QString &texto)
{
    const QString t = trimBlanks(texto);
    QChar separador;
    if (t.contains(u'-'))
        separador = u'-';
    else if (t.contains(u'/'))
        separador = u'/';
    else
        return {};
    const QStringList partes = t.split(separador);
    if (partes.size() < 3)
        return {};
    const bool anoPrimeiro = partes.at(0).size() == 4;
    const QString dia = anoPrimeiro ? partes.at(2) : partes.at(0);
    const QString ano = anoPrimeiro ? partes.at(0) : partes.at(2);
    const QDateTime data = parseDateTime(dia + u'/' + partes.at(1) + u'/' + ano);
    if (!data.isValid() || data.time() != QTime(0, 0))
        return {};
    return data.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// Waits in a nested event loop, so timers, input and other queued events run during the wait. A
// negative wait is treated as 0.
void Aguarda(int milissegundos)
{
    QEventLoop espera;
    QTimer::singleShot(std::max(0, milissegundos), &espera, &QEventLoop::quit);
    espera.exec();
}

// ---- Text ---------------------------------------------------------------------------------------

namespace {
// The blanks, as ranges of code points. SQLite's text functions stop at a NUL, so the list starts at 1.
struct FaixaBranca
{
    char16_t primeiro, ultimo;
};
// Inclusive code point ranges. isBlank, trimBlanks and sqlBlanks all read this one table, so a
// change to it alters trimming in C++ and in SQL together.
constexpr FaixaBranca kBrancos[] = {
    {0x01, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0xAD, 0xAD},     {0x600, 0x605},
    {0x61C, 0x61C},   {0x6DD, 0x6DD},   {0x70F, 0x70F},   {0x890, 0x891},   {0x8E2, 0x8E2},
    {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},
    {0x2066, 0x206F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
};
} // namespace

// Compares single UTF-16 units, so characters outside the Basic Multilingual Plane are never
// blank.
bool isBlank(QChar c)
{
    for (const FaixaBranca &f : kBrancos)
        if (c.unicode() >= f.primeiro && c.unicode() <= f.ultimo)
            return true;
    return false;
}

QString trimBlanks(const QString &texto)
{
    qsizetype inicio = 0, fim = texto.size();
    while (inicio < fim && isBlank(texto.at(inicio)))
        ++inicio;
    while (fim > inicio && isBlank(texto.at(fim - 1)))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// Built once: an SQLite char() call listing every code point of the table in decimal, "char(1, 2,
// …, 32, 133, …)". It serves as the character set argument of trim().
QString sqlBlanks()
{
    static const QString texto = [] {
        QStringList codigos;
        for (const FaixaBranca &f : kBrancos)
            for (char16_t c = f.primeiro; c <= f.ultimo; ++c)
                codigos << QString::number(int(c));
        return QStringLiteral("char(") + codigos.join(QStringLiteral(", ")) + u')';
    }();
    return texto;
}

// The expression is pasted into the SQL text as it is, so it must be SQL (a column name, for
// instance) and not a value.
QString sqlTrimBlanks(const QString &expressao) { return QStringLiteral("trim(%1, %2)").arg(expressao, sqlBlanks()); }

// Keeps only ASCII digits. Digits of other scripts are dropped.
QString SomenteNumeros(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// Always keeps the last character: "0070" gives "70", "000" gives "0" and "" gives "".
QString RemoveZerosEsquerda(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() - 1 && texto.at(i) == u'0')
        ++i;
    return texto.mid(i);
}

QString RemovePontuacao(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c != u'.' && c != u'-' && c != u' ' && c != u'/')
            r += c;
    return r;
}

QString TrocaAspas(const QString &texto) { return trimBlanks(texto).replace(u'\'', u'`'); }

// Lower-cases the whole text, then upper-cases only ASCII letters at the start or after a space.
// "JOÃO DA SILVA" gives "João Da Silva", but "ÉRICA" gives "érica".
QString PrimeiraMaiuscula(const QString &texto)
{
    QString r = texto.toLower();
    for (qsizetype i = 0; i < r.size(); ++i)
        if ((i == 0 || r.at(i - 1) == u' ') && r.at(i) >= u'a' && r.at(i) <= u'z')
            r[i] = r.at(i).toUpper();
    return r;
}

// Maps each character by its position in com to the same position in sem, with '&' becoming 'e'.
// Characters not listed, such as 'ñ' or 'è', pass unchanged.
QString RemoveAcentos(const QString &texto)
{
    static const QString com = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ&");
    static const QString sem = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCUe");
    QString r = texto;
    for (QChar &c : r)
        if (const qsizetype i = com.indexOf(c); i >= 0)
            c = sem.at(i);
    return r;
}

// Only one trailing empty piece is dropped: "a;b;" gives [a, b] and "a;;" gives [a, ""]. An empty
// text with a separator gives an empty list. An empty separator gives the whole text as one item.
QStringList Explode(const QString &texto, const QString &separador)
{
    if (separador.isEmpty())
        return texto.isEmpty() ? QStringList() : QStringList{texto};
    QStringList partes = texto.split(separador);
    if (partes.last().isEmpty())
        partes.removeLast();
    return partes;
}

namespace {

// Characters allowed unquoted in the local part. Every code unit from 128 up is accepted.
bool ehAtomo(char16_t c)
{
    if (c >= 128)
        return true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"!#$%&'*+-=?^_`{|}~").contains(QChar(c));
}

bool ehLetra(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool ehDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

// A state machine over the address. 0 is the start; 1 is inside an unquoted word; 2 is inside
// quotes; 3 follows a backslash there; 4 follows the closing quote; 5 follows a dot in the local
// part. After '@', 6 expects a label's first letter, 7 is inside a label, and 8 is a run of
// hyphens.
bool ValidaEmail(const QString &texto)
{
    int estado = 0;
    int pontos = 0;
    for (const QChar ch : texto) {
        const char16_t c = ch.unicode();
        switch (estado) {
        case 0:
        case 5:
            if (ehAtomo(c))
                estado = 1;
            else if (c == u'"')
                estado = 2;
            else
                return false;
            break;
        case 1:
            if (c == u'@')
                estado = 6;
            else if (c == u'.')
                estado = 5;
            else if (ehAtomo(c))
                estado = 1;
            else
                return false;
            break;
        case 2:
            if (c == u'"')
                estado = 4;
            else if (c == u'\\')
                estado = 3;
            else if (c == u'\r')
                return false;
            break;
        case 3:
            estado = 2;
            break;
        case 4:
            if (c == u'@')
                estado = 6;
            else if (c == u'.')
                estado = 5;
            else
                return false;
            break;
        case 6:
            if (ehLetra(c))
                estado = 7;
            else
                return false;
            break;
        case 7:
            if (ehLetra(c) || ehDigito(c))
                estado = 7;
            else if (c == u'-')
                estado = 8;
            else if (c == u'.') {
                estado = 6;
                ++pontos;
            } else
                return false;
            break;
        case 8:
            if (c == u'-')
                estado = 8;
            else if (ehLetra(c) || ehDigito(c))
                estado = 7;
            else
                return false;
            break;
        }
    }
    return estado == 7 && pontos >= 1;
}

void SubstituiTextoMemo(const QString &procurado, const QString &substituto, QStringList &memo)
{
    if (procurado.isEmpty())
        return;
    for (QString &linha : memo)
        linha.replace(procurado, substituto);
}

// ---- Brazilian numbers ------------------------------------------------------------------------

QString normalizeCpfCnpj(const QString &texto)
{
    // Keeps ASCII digits and ASCII letters (upper-cased) and drops everything else:
    // "12.345.678/0001-95" gives "12345678000195".
    QString r;
    for (const QChar c : texto) {
        if (ehDigito(c.unicode()))
            r += c;
        else if (ehLetra(c.unicode()))
            r += c.toUpper();
    }
    return r;
}

namespace {

// Modulus-11 check digit of a base; each character counts as its code minus 48 ("0" is 0, "A" 17),
// which for digits is their value. Weights from the right 2, 3, ...; back to 2 after `pesoMaximo`.
QChar digitoVerificador(const QString &base, int pesoMaximo)
{
    // Worked example with the CPF base "111444777": 7·2 + 7·3 + 7·4 + 4·5 + 4·6 + 4·7 + 1·8 + 1·9
    // + 1·10 = 162. 162 mod 11 = 8 and 11 − 8 = 3, so the first digit is 3. The same over
    // "1114447773" gives 204, mod 11 = 6, so the second digit is 5.
    int soma = 0, peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += (base.at(i).unicode() - u'0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return QChar(u'0' + (r < 2 ? 0 : 11 - r));
}

bool soDigitos(QStringView texto)
{
    for (const QChar c : texto)
        if (!ehDigito(c.unicode()))
            return false;
    return true;
}

} // namespace

// An empty number counts as valid. Eleven characters, all digits, are checked as a CPF with the
// weights rising from 2 up. Fourteen characters ending in two digits are checked as a CNPJ with
// the weights cycling 2..9. Any other shape fails. Both check digits are recomputed from the first
// n − 2 characters and the whole string is compared.
bool ValidaCPFCNPJ(const QString &texto)
{
    const QString numero = normalizeCpfCnpj(trimBlanks(texto));
    if (numero.isEmpty())
        return true;
    if (numero == QLatin1String("00000000000") || numero == QLatin1String("11111111111"))
        return false;
    QString base = numero.left(numero.size() - 2);
    int pesoMaximo;
    if (base.size() == 9 && soDigitos(numero))
        pesoMaximo = 100;  // CPF: the weights just grow
    else if (base.size() == 12 && soDigitos(QStringView(numero).right(2)))
        pesoMaximo = 9;
    else
        return false;
    base += digitoVerificador(base, pesoMaximo);
    // The second digit is computed over the base plus the first digit, as in the example above.
    base += digitoVerificador(base, pesoMaximo);
    if (base == numero)
        return true;
    // Administrators are shown the expected number, unformatted.
    if (Sistema.ModoAdministrador)
        Informa(QStringLiteral("CPF/CNPJ Inválido.\n\rCorreto é:") + base, QStringLiteral("Informação"));
    return false;
}

namespace {

// Fills the places ("9") of a mask from the left, inserting its literal characters; stops where
// the text runs out.
QString aplicaMascara(const QString &texto, QStringView mascara)
{
    // For example, "12345678000195" with "99.999.999/9999-99" gives "12.345.678/0001-95". A short
    // text stops at its last digit, so "1234" with the CPF mask gives "123.4". Text beyond the
    // mask's places is dropped.
    QString r;
    qsizetype i = 0;
    for (const QChar m : mascara) {
        if (i >= texto.size())
            break;
        r += m == u'9' ? texto.at(i++) : m;
    }
    return r;
}

} // namespace

// Fourteen characters (letters allowed) take the CNPJ mask and eleven digits take the CPF mask.
// Anything else comes back as just the digits of the original input.
QString FormataCPFCNPJ(const QString &texto)
{
    const QString numero = normalizeCpfCnpj(texto);
    if (numero.size() == 14)
        return aplicaMascara(numero, u"99.999.999/9999-99");
    if (numero.size() == 11 && soDigitos(numero))
        return aplicaMascara(numero, u"999.999.999-99");
    return SomenteNumeros(texto);
}

QString FormataRegistroMS(const QString &texto)
{
    // The mask has 13 places: "1234567890123" gives "1.2345.6789.012-3".
    return aplicaMascara(SomenteNumeros(texto), u"9.9999.9999.999-9");
}

// "1133334444" gives "(0xx11)3333-4444" and "11933334444" gives "(0xx11)93333-4444". Other lengths
// return just the digits.
QString FormataTelefone(const QString &texto)
{
    const QString d = SomenteNumeros(texto);
    if (d.size() == 10)
        return QStringLiteral("(0xx") + d.left(2) + u')' + d.mid(2, 4) + u'-' + d.mid(6);
    if (d.size() == 11)
        return QStringLiteral("(0xx") + d.left(2) + u')' + d.mid(2, 5) + u'-' + d.mid(7);
    return d;
}

// ---- Records and global state -------------------------------------------------------------------

namespace {

Database &conexao()
{
    Database *db = Database::current();
    if (!db)
        throw Error(QStringLiteral("O banco de dados não está aberto."));
    return *db;
}

// A date column as the program holds it: null for NULL, an empty text and the old zero date.
QDateTime dataDoBanco(const QVariant &valor)
{
    // NULL, text that matches none of the three layouts, and the origin instant itself all give an
    // invalid date. Only the first 19 or 10 characters of a text are read, so fractional seconds
    // or a zone suffix are ignored. Dates before the origin are kept, which
    // CarregaDadosEstabelecimento relies on.
    if (valor.isNull())
        return {};
    QDateTime d;
    if (valor.typeId() == QMetaType::QDateTime)
        d = valor.toDateTime();
    else if (valor.typeId() == QMetaType::QDate)
        d = valor.toDate().startOfDay();
    else {
        const QString t = valor.toString().trimmed();
        d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!d.isValid())
            d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    }
    if (!d.isValid() || serialMs(d) == 0)
        return {};
    return d;
}

// Installed by setMainCaptionAccess; the caption is touched only when both are set.
std::function<QString()> g_leTitulo;
std::function<void(const QString &)> g_gravaTitulo;

const QString MarcaDistribuidor = QStringLiteral("d1.1");

} // namespace

// Stamps DAT_INCLUSAO while inserting or DAT_ALTERACAO while editing, and only if the dataset has
// that field. In any other state nothing is written, so it must be called before the record is
// posted.
void AtualizaDatasRegistro(Dataset &dataset)
{
    QString campo;
    if (dataset.state() == Dataset::State::Insert)
        campo = QStringLiteral("DAT_INCLUSAO");
    else if (dataset.state() == Dataset::State::Edit)
        campo = QStringLiteral("DAT_ALTERACAO");
    if (!campo.isEmpty() && dataset.hasField(campo))
        dataset.setFieldValue(campo, Clock::now());
}

void setMainCaptionAccess(std::function<QString()> read, std::function<void(const QString &)> write)
{
    g_leTitulo = std::move(read);
    g_gravaTitulo = std::move(write);
}

// "Título" for a distributor gives "Título/d1.1". A caption that already holds the marker is
// returned unchanged. A non-distributor's caption is never changed, even if it holds the marker.
QString captionForEstablishment(const QString &caption, bool distribuidor)
{
    if (!distribuidor || caption.contains(MarcaDistribuidor))
        return caption;
    return caption + u'/' + MarcaDistribuidor;
}

void CarregaDadosEstabelecimento()
{
    Database &db = conexao();
    Query q(QStringLiteral("select * from vw_estabelecimento"));
    q.open(db);
    auto texto = [&q](const char *campo) { return q.fieldByName(QLatin1String(campo)).toString(); };

    // A date before the day count's origin cannot be an inventory date: it is cleared in the row.
    const QVariant inventario = q.fieldByName(QStringLiteral("DAT_INVENTARIO"));
    // A date with a negative serial is cleared in PESSOA, and the query is reopened so the reads
    // below see NULL and DatInventario ends up invalid.
    if (const QDateTime d = dataDoBanco(inventario); d.isValid() && serialMs(d) < 0) {
        db.exec(QStringLiteral("update PESSOA set DAT_INVENTARIO = null where NUM_PESSOA = ?"),
                {q.fieldByName(QStringLiteral("NUM_PESSOA"))});
        q.open(db);
    }

    TEstabelecimento &e = Estabelecimento;
    e.NomFantasia = texto("NOM_FANTASIA");
    e.NomSigla = texto("NOM_SIGLA");
    e.NomPessoa = texto("NOM_PESSOA");
    e.NumCpfCnpj = texto("NUM_CPF_CNPJ");
    e.CodUf = q.fieldByName(QStringLiteral("COD_UF")).toInt();
    e.CodMunicipio = q.fieldByName(QStringLiteral("COD_MUNICIPIO")).toInt();
    e.DatInventario = dataDoBanco(q.fieldByName(QStringLiteral("DAT_INVENTARIO")));
    e.DatInventarioAntiga = dataDoBanco(q.fieldByName(QStringLiteral("DAT_INVENTARIO_ANTIGA")));
    e.SitDistribuidor = texto("SIT_DISTRIBUIDOR") == QLatin1String("S");
    e.NumFone = texto("NUM_FONE");
    e.NumFax = texto("NUM_FAX");
    e.DesEmail = texto("DES_EMAIL");
    e.NomMunicipio = texto("NOM_MUNICIPIO");
    e.SigUf = texto("SIG_UF");
    // Each part is trimmed before the parts are joined with spaces.
    QString endereco = trimBlanks(texto("DES_LOGRADOURO")) + u' ' + trimBlanks(texto("DES_NUMERO")) + u' '
                       + trimBlanks(texto("DES_COMPLEMENTO")) + u' ' + trimBlanks(texto("DES_BAIRRO"));
    e.Endereco = endereco.replace(QStringLiteral("  "), QStringLiteral(" "));

    // The caption is written back only when the distributor marker actually changes it.
    if (g_leTitulo && g_gravaTitulo) {
        const QString titulo = g_leTitulo();
        const QString novo = captionForEstablishment(titulo, e.SitDistribuidor);
        if (novo != titulo)
            g_gravaTitulo(novo);
    }

    // Accepted only when the inventory is confirmed and its last sending was accepted.
    const QVariant aceito = db.scalar(QStringLiteral(
        "select SIT_ACEITO from TRANSMISSAO where TIP_TRANSMISSAO = 'I' "
        "order by SEQ_TRANSMISSAO desc limit 1"));
    // Reads SIT_ACEITO of the newest 'I' transmission by sequence. With no such row the value is
    // null, so the flag is false.
    e.SitInventarioAceito = e.DatInventario.isValid() && aceito.toString() == QLatin1String("S");
}

// With no matching rows max() is NULL, which leaves the date invalid.
void CarregaDatasTransmissao()
{
    Database &db = conexao();
    Estabelecimento.DatUltimaTransmissao =
        dataDoBanco(db.scalar(QStringLiteral("select max(DAT_FIM_PERIODO) from TRANSMISSAO")));
    Estabelecimento.DatUltimaTransmissaoAceita = dataDoBanco(db.scalar(
        QStringLiteral("select max(DAT_FIM_PERIODO) from TRANSMISSAO where SIT_ACEITO = 'S'")));
}

// An inventory date is enough. Without one, a non-distributor fails, and a distributor passes only
// while INVENTARIO has no rows.
bool VerificaInventarioInicial()
{
    if (Estabelecimento.DatInventario.isValid())
        return true;
    if (!Estabelecimento.SitDistribuidor)
        return false;
    return conexao().scalar(QStringLiteral("select count(*) from INVENTARIO")).toLongLong() <= 0;
}

bool EstaOnline() { return Sistema.Online; }

// ---- Files and system ---------------------------------------------------------------------------

QString programFolder()
{
    // A non-empty Sistema.PastaSistema overrides the platform's folder.
    return Sistema.PastaSistema.isEmpty() ? Paths::pastaSistema() : Sistema.PastaSistema;
}

qint64 TamanhoArquivo(const QString &caminho)
{
    const QFileInfo info(caminho);
    // Gives -1 for a missing path or anything that is not a regular file, such as a directory.
    return info.isFile() ? info.size() : -1;
}

QString TamanhoArquivoTexto(const QString &caminho)
{
    const QFileInfo info(QFileInfo(caminho).absoluteFilePath());
    // Gives "-1" only when nothing exists at the path; a directory gives "0".
    if (!info.exists())
        return QStringLiteral("-1");
    return QString::number(info.isFile() ? info.size() : 0);
}

// Reads in 1024-byte blocks until read returns 0. An empty file gives an empty array, and any read
// error throws with the path.
QByteArray CarregaArquivoBytes(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o arquivo ") + caminho + QStringLiteral(": ")
                    + arquivo.errorString());
    QByteArray conteudo;
    char bloco[1024];
    for (;;) {
        const qint64 lidos = arquivo.read(bloco, sizeof bloco);
        if (lidos < 0)
            throw Error(QStringLiteral("Erro ao ler o arquivo ") + caminho + QStringLiteral(": ")
                        + arquivo.errorString());
        if (lidos == 0)
            return conteudo;
        conteudo.append(bloco, lidos);
    }
}

void ApagaArquivos(const QString &mascara)
{
    const QFileInfo info(mascara);
    QString filtro = info.fileName();
    // Without this, "*.*" would skip names that have no dot.
    if (filtro == QLatin1String("*.*"))
        filtro = QStringLiteral("*");  // every file, with or without an extension
    QDir pasta = info.dir();
    for (const QString &nome : pasta.entryList({filtro}, QDir::Files | QDir::Hidden | QDir::System))
        pasta.remove(nome);
}

bool VerificaPastaGravavel(const QString &pasta, const QString &mensagem, bool mostraPadrao)
{
    // The probe name carries the time to the second, for example chk05032024143000.tmp.
    const QString sonda = Paths::join(pasta, QStringLiteral("chk")
                                                 + Clock::now().toString(QStringLiteral("ddMMyyyyHHmmss"))
                                                 + QStringLiteral(".tmp"));
    bool gravou = false;
    {
        QFile arquivo(sonda);
        // NewOnly makes the open fail if a file of that name already exists. The probe gets its
        // own path plus a newline and is removed straight after.
        if (arquivo.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
            const QByteArray linha = QFile::encodeName(sonda) + '\n';
            gravou = arquivo.write(linha) == linha.size() && arquivo.flush();
            arquivo.close();
            QFile::remove(sonda);
        }
    }
    if (gravou)
        return true;
    // A custom message wins over the default one. With neither, the failure is silent.
    if (!mensagem.isEmpty())
        MostraErro(mensagem);
    else if (mostraPadrao)
        MostraErro(QStringLiteral("A pasta de trabalho ") + programFolder()
                   + QStringLiteral(" não está disponível para gravação.") + QStringLiteral("\n\r")
                   + QStringLiteral("Consulte o administrador de rede!"));
    return false;
}

bool PastaTrabalhoGravavel()
{
    // A fixed name that is truncated if present and removed only when the open and flush succeed.
    const QString caminho = Paths::join(programFolder(), QStringLiteral("iswriteble.tmp"));
    QFile arquivo(caminho);
    const bool gravou = arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.flush();
    arquivo.close();
    if (gravou)
        QFile::remove(caminho);
    return gravou;
}

QString UsuarioWindows()
{
    QString nome;
    // The effective user's login from the password database, falling back to $USER. The result is
    // cut to 50 characters.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        nome = QString::fromLocal8Bit(pw->pw_name);
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USER");
    return nome.left(50);
}

QString NomeComputador() { return QSysInfo::machineHostName(); }

QString RetornaIP()
{
    // The machine's own IPv4 address on its network; the host name's address when the machine has
    // no network interface up (on Linux the host name usually resolves to a loopback address).
    const QString ip = PrimeiroIPv4(QNetworkInterface::allAddresses());
    if (!ip.isEmpty())
        return ip;
    return PrimeiroIPv4(QHostInfo::fromName(QHostInfo::localHostName()).addresses(), true);
}

// Gives the first IPv4 address in list order, skipping loopback unless it is allowed, or empty
// when none qualifies.
QString PrimeiroIPv4(const QList<QHostAddress> &enderecos, bool aceitaLoopback)
{
    for (const QHostAddress &a : enderecos)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && (aceitaLoopback || !a.isLoopback()))
            return a.toString();
    return {};
}

QString connectionTypeFrom(const QString &routeTable, bool proxy)
{
    // /proc/net/route: "Iface Destination Gateway Flags ..." in hex; the default route has
    // destination 00000000 and the RTF_UP flag.
    QString tipo;
    const QStringList linhas = routeTable.split(u'\n', Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line.
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QStringList c = linhas.at(i).split(QRegularExpression(QStringLiteral("\\s+")),
                                                 Qt::SkipEmptyParts);
        if (c.size() < 4 || c.at(1) != QLatin1String("00000000") || !(c.at(3).toUInt(nullptr, 16) & 1))
            continue;
        const QString iface = c.at(0);
        // A ppp or wwan default route gives MODEM, which no later line overrides. Otherwise the
        // first default route gives LAN, and lo gives WWW only until something better appears.
        if (iface.startsWith(QLatin1String("ppp")) || iface.startsWith(QLatin1String("wwan")))
            tipo = QStringLiteral("MODEM");
        else if (tipo.isEmpty() || tipo == QLatin1String("WWW"))
            tipo = iface.startsWith(QLatin1String("lo")) ? QStringLiteral("WWW") : QStringLiteral("LAN");
    }
    if (tipo.isEmpty())
        return {};
    // A proxy turns any found route into PROXY. With no default route the result stays empty, even
    // when a proxy is set.
    return proxy ? QStringLiteral("PROXY") : tipo;
}

QString TipoConexao()
{
    QFile rotas(QStringLiteral("/proc/net/route"));
    // An unreadable route table leaves the text empty, so the result is empty. Any one of the six
    // proxy variables holding non-blank text counts as a proxy.
    const QString tabela = rotas.open(QIODevice::ReadOnly) ? QString::fromLatin1(rotas.readAll()) : QString();
    bool proxy = false;
    for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        proxy = proxy || !qEnvironmentVariable(v).trimmed().isEmpty();
    return connectionTypeFrom(tabela, proxy);
}

QString VersaoWindows() { return {}; }

// VersaoWindows returns an empty text, so this is always false.
bool EhWindows95() { return VersaoWindows().trimmed().toUpper().contains(QLatin1String("WINDOWS 95")); }

// Builds one line: PRETTY_NAME from os-release (the last one wins, quotes removed), kernel type
// and version, the owner and the first CPU "model name". The owner is the first comma field of the
// account's GECOS, falling back to the login name. If os-release cannot be opened the result is
// empty.
QString InformacoesSistema()
{
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (!osRelease.open(QIODevice::ReadOnly))
        return VersaoWindows();
    QString produto;
    for (const QString &linha : QString::fromUtf8(osRelease.readAll()).split(u'\n'))
        if (linha.startsWith(QLatin1String("PRETTY_NAME=")))
            produto = linha.mid(12).remove(u'"');
    QString processador;
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly))
        for (const QString &linha : QString::fromUtf8(cpu.readAll()).split(u'\n'))
            if (linha.startsWith(QLatin1String("model name"))) {
                processador = linha.section(u':', 1);
                break;
            }
    QString dono;
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_gecos)
        dono = QString::fromLocal8Bit(pw->pw_gecos).section(u',', 0, 0);
    if (trimBlanks(dono).isEmpty())
        dono = UsuarioWindows();
    return QStringLiteral("Sistema Operacional: ") + trimBlanks(produto) + QStringLiteral(" (")
           + trimBlanks(QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion()) + QStringLiteral(")")
           + QStringLiteral(" Registrado para: ") + trimBlanks(dono) + QStringLiteral(" Organização: ")
           + QStringLiteral(" Processador:") + trimBlanks(processador);
}

// ---- Routines that always answer yes ----------------------------------------------------------------

bool VerificaDataServidor() { return true; }
// The argument is ignored.
bool VerificaConexaoWeb(const QString &) { return true; }
bool RetornaVerdadeiro() { return true; }
