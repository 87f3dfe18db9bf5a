#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Dataset;
class QHostAddress;

// The shared routines every window uses: the standard message boxes, small value, text and date
// routines, Brazilian numbers, record stamps, the loaders of the global records and a few file and
// system routines.

// ---- Message boxes (all through the Dialogs seam) -------------------------------------------------

inline const QString NomeArquivoTraceErro = QStringLiteral("a-erro.txt");

// Error box "Erro" with one OK button. In support mode the message is first written, as it is, to
// "a-erro.txt" in PastaSistema (replacing that file).
void MostraErro(const QString &mensagem);
// Question "Confirmação" with Sim/Não, "Não" the default; true only for "Sim".
bool Confirma(const QString &mensagem);
// The number and date formats of the whole process, whatever the system's: "," thousands, "."
// decimals, dates "dd/MM/yyyy" (what grids and QLocale show).
void DefineFormatosRegionais();
// Information box with the given caption and one OK button.
void Informa(const QString &mensagem, const QString &caption = QStringLiteral("Informação"));
// The HTML message box: 1 Sim, 2 Não, 3 Talvez, 0 closed otherwise. A Não or Talvez caption that is
// empty (or only blanks) hides that button; Sim is always shown. Width, height (when above 0),
// glyphs and layout (1 a row, anything else a column) go to the box.
int ExibeMensagem(const QString &html, const QString &caption = QString(), int width = 0, int height = 0,
                  const QString &captionSim = QStringLiteral("Sim"),
                  const QString &captionNao = QStringLiteral("Não"),
                  const QString &captionTalvez = QString(), int glyphSim = 0, int glyphNao = 1,
                  int glyphTalvez = 3, int layout = 1);

// ---- Values and dates -----------------------------------------------------------------------------

template <typename T>
T Se(bool condicao, const T &seVerdadeiro, const T &seFalso)
{
    return condicao ? seVerdadeiro : seFalso;
}

// A date-time typed in the program's format: "dd/mm/yyyy" (two-digit years too), optionally
// followed by "hh:mm" or "hh:mm:ss"; an invalid QDateTime when the text is not one.
QDateTime parseDateTime(const QString &texto);
bool EhDataHoraValida(const QString &texto);
// A − B in days (fraction included) as text when A >= B, else "0". A null date counts as day 0.
QString DiferencaDatas(const QDateTime &a, const QDateTime &b);
// "yyyy" of the date, or of today when the date is not set.
QString AnoTexto(const QDateTime &data);
qint64 MilissegundosEntre(const QDateTime &a, const QDateTime &b);
// Whole years from the birth date to today, as text (empty for a null date).
QString CalculaIdade(const QDate &nascimento);
// The age of the first day of a "mmyyyy" month; empty for an empty or invalid text.
QString CalculaIdadeMesAno(const QString &mesAno);
// A date written year-month-day or day-month-year, with "-" or "/", as "dd/mm/yyyy"; empty when
// the text is not such a date.
QString FormataDataDMA(const QString &texto);
// Returns after `milissegundos`, letting pending events run meanwhile.
void Aguarda(int milissegundos);

// ---- Text -----------------------------------------------------------------------------------------

// What the program reads as blank at the ends of a text: the control characters, every space and
// line break, the no-break spaces and the invisible format characters (a byte-order mark, a
// zero-width space, a direction mark) that text pasted or converted from elsewhere carries. A date of
// these alone is no date. One list for both sides: trimBlanks here, and sqlBlanks for the SQL that
// stores and reads the same texts (the triggers of data/migrations/016_uma_leitura.sql, the ledger).
bool isBlank(QChar c);
// Drops the blanks at both ends (the program's notion of "trimmed").
QString trimBlanks(const QString &texto);
// The same characters as an SQL text, `char(1, 2, ...)`, for SQLite's trim(X, Y); and `expressao`
// trimmed of them as an SQL expression (null stays null).
QString sqlBlanks();
QString sqlTrimBlanks(const QString &expressao);
QString SomenteNumeros(const QString &texto);
QString RemoveZerosEsquerda(const QString &texto);
QString RemovePontuacao(const QString &texto);
// Trimmed, apostrophes turned into back-quotes. Kept for the texts that were stored this way; SQL
// is never built from text here — values are always bound parameters.
QString TrocaAspas(const QString &texto);
QString PrimeiraMaiuscula(const QString &texto);
QString RemoveAcentos(const QString &texto);
// The pieces between separators, empty ones included; the piece after the last separator only when
// it is not empty.
QStringList Explode(const QString &texto, const QString &separador);
bool ValidaEmail(const QString &texto);
// Replaces every occurrence of `procurado` by `substituto` in every line.
void SubstituiTextoMemo(const QString &procurado, const QString &substituto, QStringList &memo);

// ---- Brazilian numbers ----------------------------------------------------------------------------

// Edit mask of a CNPJ field: letters or digits (upper-cased) in the first 12 places, as the
// alphanumeric CNPJ allows, and two check digits; stored without punctuation.
inline const QString MascaraCnpj = QStringLiteral(">aa.aaa.aaa/aaaa-99;0; ");
// The characters that make up a CPF or CNPJ: digits, and the letters of an alphanumeric CNPJ
// (upper-cased); everything else (punctuation, blanks) is dropped.
QString normalizeCpfCnpj(const QString &texto);
// Check digits of a CPF (11 digits) or CNPJ (14 characters, numeric or alphanumeric); true for an
// empty text. In support mode a wrong number shows the right one.
bool ValidaCPFCNPJ(const QString &texto);
QString FormataCPFCNPJ(const QString &texto);
QString FormataRegistroMS(const QString &texto);
QString FormataTelefone(const QString &texto);

// ---- Records and global state ---------------------------------------------------------------------

// Before a post: stamps DAT_INCLUSAO of a new record or DAT_ALTERACAO of an edited one with now;
// a dataset without that field is left as it is.
void AtualizaDatasRegistro(Dataset &dataset);
// Loads the establishment row and its inventory state into `Estabelecimento`; raises DbError.
void CarregaDadosEstabelecimento();
// The last transmission dates of `Estabelecimento`; raises DbError.
void CarregaDatasTransmissao();
// Whether the initial inventory is confirmed (or, for a distributor, there is none to confirm).
bool VerificaInventarioInicial();
bool EstaOnline();
// How the establishment loader reads and writes the main window's caption (a distributor is marked
// there); set by the main window, unset means there is no caption to mark.
void setMainCaptionAccess(std::function<QString()> read, std::function<void(const QString &)> write);
// The main window's caption for the establishment kind.
QString captionForEstablishment(const QString &caption, bool distribuidor);

// ---- Files and system -----------------------------------------------------------------------------

// PastaSistema (with a trailing "/"), also before start-up has set it.
QString programFolder();
qint64 TamanhoArquivo(const QString &caminho);
QString TamanhoArquivoTexto(const QString &caminho);
// The whole file; raises Error when it cannot be read.
QByteArray CarregaArquivoBytes(const QString &caminho);
// Deletes the files of a folder that match a wildcard ("pasta/*.tmp"); failures are ignored.
void ApagaArquivos(const QString &mascara);
bool VerificaPastaGravavel(const QString &pasta, const QString &mensagem, bool mostraPadrao);
bool PastaTrabalhoGravavel();
QString UsuarioWindows();
QString NomeComputador();
QString RetornaIP();
// The first IPv4 address of the list, loopback ones skipped unless accepted; empty when none.
QString PrimeiroIPv4(const QList<QHostAddress> &enderecos, bool aceitaLoopback = false);
// "" without a connection, else "WWW", "LAN", "MODEM" or "PROXY" (the later wins).
QString TipoConexao();
// The same from a kernel IPv4 route table (/proc/net/route) and whether a proxy is configured.
QString connectionTypeFrom(const QString &routeTable, bool proxy);
// Always empty here: there is no Windows version to name.
QString VersaoWindows();
bool EhWindows95();
QString InformacoesSistema();

// ---- Routines that always answer yes ----------------------------------------------------------------

bool VerificaDataServidor();
bool VerificaConexaoWeb(const QString &endereco = QString());
bool RetornaVerdadeiro();
