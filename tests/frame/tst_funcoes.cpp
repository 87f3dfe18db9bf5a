/*
 * Unit tests for the shared helper routines declared in frame/Funcoes.h and the helpers next to
 * it: message boxes, SQL and error traces, date, text, mask and document-number checks, record
 * stamps, file helpers, connection detection, grid painting and loading the establishment's data.
 * Most tests are data-driven. A `_data` slot fills a table, and its partner slot fetches each row
 * and makes a single comparison. Tests that touch globals build their own surroundings first.
 * TempPastaSistema supplies a scratch system folder, ScriptedDialogs records and answers dialogs,
 * FixtureDb supplies a seeded database, and Clock::set pins "now" so that age and stamp results
 * are fixed.
 */
#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/PintaLinhaGrid.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>

namespace {
// Builds a local date-time from its parts with the time defaulting to midnight, which keeps the
// date tables short, e.g. dt(2026, 1, 1, 12) is noon on 1 January 2026.
QDateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}
} // namespace

// Each private slot is run by QtTest as a separate test. A slot with a matching `_data` slot runs
// once per table row.
class TestFuncoes : public QObject
{
    Q_OBJECT

private slots:
    // Checks what each box helper hands to the dialog layer: the kind of box, its icon, its
    // caption and its text. It also checks that an error outside support mode leaves no trace file
    // behind.
    void messageBoxes()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;

        // The text includes the "\n\r" break, and the assertion on the first shown dialog proves
        // it reaches the dialog unchanged.
        MostraErro(QStringLiteral("Falhou.\n\rTente de novo"));
        QVERIFY(!QFile::exists(home.file(NomeArquivoTraceErro)));

        // No answer is scripted here, so the box falls to its default button and Confirma reports
        // false. The next answerConfirm(true) applies to the following box.
        QVERIFY(!Confirma(QStringLiteral("Excluir?")));  // unanswered: the default button "Não"
        dialogs.answerConfirm(true);
        QVERIFY(Confirma(QStringLiteral("Gravar?")));
        Informa(QStringLiteral("Pronto."), QStringLiteral("Informação"));

        // There are four entries: the error, both confirmations and the information box, in the
        // order they were raised. Index 2 is the answered "Gravar?" confirmation.
        QCOMPARE(dialogs.shown().size(), 4);
        const auto &erro = dialogs.shown().at(0);
        QCOMPARE(erro.kind, QStringLiteral("message"));
        QCOMPARE(erro.icon, Dialogs::Icon::Error);
        QCOMPARE(erro.caption, QStringLiteral("Erro"));
        QCOMPARE(erro.text, QStringLiteral("Falhou.\n\rTente de novo"));
        QCOMPARE(dialogs.shown().at(1).caption, QStringLiteral("Confirmação"));
        QCOMPARE(dialogs.shown().at(1).kind, QStringLiteral("confirm"));
        QCOMPARE(dialogs.shown().at(3).icon, Dialogs::Icon::Information);
        QCOMPARE(dialogs.shown().at(3).caption, QStringLiteral("Informação"));
        QCOMPARE(dialogs.shown().at(3).text, QStringLiteral("Pronto."));
    }

    // The statement trace: nothing outside support mode; in it, the statement with its values
    // replaces the file; the explicit folder writes whatever the mode.
    void statementTrace()
    {
        // Nothing has switched on administrator mode at this point, so the first grava must leave
        // no file in the system folder.
        TempPastaSistema home;
        const QString sql = QStringLiteral("SELECT * FROM PRODUTO WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ?");
        RastroSql::grava(QStringLiteral("t.sql"), sql, {7, QVariant()});
        QVERIFY(!QFile::exists(home.file(QStringLiteral("t.sql"))));

        // With ModoAdministrador on, the trace is written. The longer text planted first shows
        // that the file is replaced rather than overwritten in place, because any leftover tail
        // would break the exact comparison below.
        Sistema.ModoAdministrador = true;
        QFile old(home.file(QStringLiteral("t.sql")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("um texto anterior bem mais longo que o novo rastro, que deve sumir por inteiro");
        old.close();
        RastroSql::grava(QStringLiteral("t.sql"), sql, {7, QVariant()});
        QFile t(home.file(QStringLiteral("t.sql")));
        QVERIFY(t.open(QIODevice::ReadOnly));
        // The statement is followed by one "-- ?n = value" line per bound value, numbered from 1.
        // The null QVariant is written as NULL.
        QCOMPARE(QString::fromUtf8(t.readAll()), sql + QStringLiteral("\n-- ?1 = 7\n-- ?2 = NULL\n"));
        Sistema.ModoAdministrador = false;

        QTemporaryDir outra;
        // gravaEm takes the folder explicitly and writes even though administrator mode has just
        // been switched off. Its output is the bare statement plus a newline, with no value lines.
        RastroSql::gravaEm(outra.path(), QStringLiteral("erro.sql"), QStringLiteral("SELECT 1"));
        QFile e(QDir(outra.path()).filePath(QStringLiteral("erro.sql")));
        QVERIFY(e.open(QIODevice::ReadOnly));
        QCOMPARE(e.readAll(), QByteArray("SELECT 1\n"));
    }

    // In administrator mode the error text itself becomes the whole trace file, with no trailing
    // newline, and the box is still shown. The older, longer content proves the file is truncated.
    void errorTraceInSupportMode()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;
        Sistema.ModoAdministrador = true;
        QFile old(home.file(NomeArquivoTraceErro));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("uma mensagem anterior bem mais longa");
        old.close();

        MostraErro(QStringLiteral("Violação de chave"));
        QFile trace(home.file(NomeArquivoTraceErro));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(trace.readAll()), QStringLiteral("Violação de chave"));
        QCOMPARE(dialogs.lastText(), QStringLiteral("Violação de chave"));
    }

    // Each row pairs the scripted button index with the value ExibeMensagem must return. Buttons 1
    // to 3 come back as given, 0 stands for a closed box, and any index beyond the three buttons
    // collapses to 0.
    void htmlMessageBox_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("Sim") << 1 << 1;
        QTest::newRow("Não") << 2 << 2;
        QTest::newRow("Talvez") << 3 << 3;
        QTest::newRow("closed") << 0 << 0;
        QTest::newRow("out of range") << 7 << 0;
    }
    // Beyond the return value, this checks that the width, height, the three picture codes and the
    // layout code passed to ExibeMensagem arrive unchanged in the recorded shape. The HTML text
    // must also come through untouched.
    void htmlMessageBox()
    {
        QFETCH(int, answer);
        QFETCH(int, expected);
        ScriptedDialogs dialogs;
        dialogs.answerChoose(answer);
        QCOMPARE(ExibeMensagem(QStringLiteral("<b>Atenção</b>"), QStringLiteral("Aviso"), 400, 200,
                               QStringLiteral("Enviar"), QStringLiteral("Depois"),
                               QStringLiteral("Nunca"), 2, 4, 5, 0),
                 expected);
        // The box gets the size, pictures and column layout the caller chose.
        const Dialogs::ChoiceShape &shape = dialogs.lastShape();
        QCOMPARE(QList<int>({shape.width, shape.height, shape.glyphs[0], shape.glyphs[1], shape.glyphs[2], shape.layout}),
                 QList<int>({400, 200, 2, 4, 5, 0}));
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().constFirst().kind, QStringLiteral("choose"));
        QCOMPARE(dialogs.shown().constFirst().caption, QStringLiteral("Aviso"));
        QCOMPARE(dialogs.shown().constFirst().text, QStringLiteral("<b>Atenção</b>"));
    }

    // Pins "now" to 15 July 2026 at 09:30. AnoTexto's fallback year and the two-digit-year
    // expansion below depend on it.
    void dateRoutines()
    {
        TempPastaSistema home;
        Clock::set(dt(2026, 7, 15, 9, 30));

        QVERIFY(EhDataHoraValida("31/12/2025"));
        QVERIFY(EhDataHoraValida(" 1/2/2025 10:20 "));
        QVERIFY(EhDataHoraValida("01/02/2025 10:20:30"));
        QVERIFY(EhDataHoraValida("29/02/24"));
        // With the clock in 2026, the two-digit year 30 expands to 2030 and 80 to 1980.
        QCOMPARE(parseDateTime("01/02/30").date(), QDate(2030, 2, 1));
        QCOMPARE(parseDateTime("01/02/80").date(), QDate(1980, 2, 1));
        // The rejected inputs are: blank text, an impossible day, ISO order, month 13, hour 25 and
        // letters. Day/month/year is the only order accepted.
        for (const char *bad : {"", "  ", "31/02/2025", "2025-01-31", "12/13/2025", "01/01/2025 25:00", "abc"})
            QVERIFY2(!EhDataHoraValida(bad), bad);

        // DiferencaDatas counts days from the second date to the first. Half a day gives "0.5",
        // and a first date earlier than the second gives "0" rather than a negative count.
        QCOMPARE(DiferencaDatas(dt(2026, 1, 3), dt(2026, 1, 1)), QString("2"));
        QCOMPARE(DiferencaDatas(dt(2026, 1, 1, 12), dt(2026, 1, 1)), QString("0.5"));
        QCOMPARE(DiferencaDatas(dt(2026, 1, 1), dt(2026, 1, 3)), QString("0"));
        QCOMPARE(DiferencaDatas(dt(2026, 1, 1), dt(2026, 1, 1)), QString("0"));

        QCOMPARE(AnoTexto(dt(2019, 5, 1)), QString("2019"));
        // An invalid date-time falls back to the pinned clock's year.
        QCOMPARE(AnoTexto(QDateTime()), QString("2026"));

        // Both argument orders give a positive count. Two seconds give 2000, and one day the other
        // way round gives 86400000.
        QCOMPARE(MilissegundosEntre(dt(2026, 1, 1), dt(2026, 1, 1, 0, 0, 2)), 2000);
        QCOMPARE(MilissegundosEntre(dt(2026, 1, 2), dt(2026, 1, 1)), 86400000);

        QCOMPARE(Se(true, QString("a"), QString("b")), QString("a"));
        QCOMPARE(Se(false, QVariant(1), QVariant("x")), QVariant("x"));

        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        // The single-shot timer only fires if Aguarda processes events while it waits. A plain
        // sleep would leave ran false.
        Aguarda(5);
        QVERIFY(ran);  // pending events ran while waiting
    }

    // Each row fixes "today" and a birth date. The age goes up only once the birthday's month and
    // day are reached.
    void ages_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("age");
        QTest::newRow("birthday") << QDate(2026, 7, 15) << QDate(1990, 7, 15) << "36";
        QTest::newRow("day before the birthday") << QDate(2026, 7, 14) << QDate(1990, 7, 15) << "35";
        QTest::newRow("month before") << QDate(2026, 6, 30) << QDate(1990, 7, 1) << "35";
        QTest::newRow("month after") << QDate(2026, 8, 1) << QDate(1990, 7, 31) << "36";
        QTest::newRow("born today") << QDate(2026, 7, 15) << QDate(2026, 7, 15) << "0";
        // Born on 29 Feb 2024, the person is still 2 on 28 Feb 2027, because 28 February comes
        // before 29 February.
        QTest::newRow("leap day, not yet") << QDate(2027, 2, 28) << QDate(2024, 2, 29) << "2";
        // An invalid birth date yields an empty string, not "0".
        QTest::newRow("no date") << QDate(2026, 7, 15) << QDate() << "";
    }
    // The clock is pinned at noon on the row's date and reset afterwards, so later tests do not
    // inherit the fixed date.
    void ages()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, birth);
        QFETCH(QString, age);
        Clock::set(QDateTime(today, QTime(12, 0)));
        QCOMPARE(CalculaIdade(birth), age);
        Clock::reset();
    }

    // The month/year text is read as MM then YYYY after punctuation is removed. With the clock at
    // July 2026, July 1990 gives 36 and August 1990 gives 35 because that month has not come yet.
    // Blank, digit-less, month-13 and month-only inputs yield an empty string.
    void ageOfMonthYear_data()
    {
        QTest::addColumn<QString>("mesAno");
        QTest::addColumn<QString>("age");
        QTest::newRow("plain") << "071990" << "36";
        QTest::newRow("with punctuation") << "07/1990" << "36";
        QTest::newRow("later month") << "081990" << "35";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no digits") << "ab/cdef" << "";
        QTest::newRow("month 13") << "131990" << "";
        QTest::newRow("month only") << "07" << "";
    }
    void ageOfMonthYear()
    {
        QFETCH(QString, mesAno);
        QFETCH(QString, age);
        Clock::set(dt(2026, 7, 15));
        QCOMPARE(CalculaIdadeMesAno(mesAno), age);
        Clock::reset();
    }

    // Both year-first and day-first orders are accepted, separated by hyphens or slashes, and
    // surrounding blanks are ignored. Single-digit parts are zero-padded, so "2025-3-9" becomes
    // "09/03/2025". Eight bare digits, two parts, an impossible date and empty text all give an
    // empty string.
    void formataDataDMA_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year first, hyphens") << "2025-03-09" << "09/03/2025";
        QTest::newRow("day first, hyphens") << "09-03-2025" << "09/03/2025";
        QTest::newRow("year first, slashes") << "2025/03/09" << "09/03/2025";
        QTest::newRow("day first, slashes, blanks") << "  09/03/2025 " << "09/03/2025";
        QTest::newRow("single-digit parts") << "2025-3-9" << "09/03/2025";
        QTest::newRow("eight digits") << "20250309" << "";
        QTest::newRow("two parts") << "2025-03" << "";
        QTest::newRow("not a date") << "2025-13-40" << "";
        QTest::newRow("empty") << "" << "";
    }
    void formataDataDMA()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FormataDataDMA(text), expected);
    }

    // One table drives six text routines. The routine column picks the function from the map in
    // textRoutines, so new cases need only a row.
    void textRoutines_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "SomenteNumeros" << "12.345-678/0001 a9" << "1234567800019";
        QTest::newRow("digits, none") << "SomenteNumeros" << "abc" << "";
        // Only leading zeros go: "0010200" keeps its inner and trailing zeros. A string made only
        // of zeros keeps one "0", and empty input stays empty.
        QTest::newRow("zeros inside and at the end") << "RemoveZerosEsquerda" << "0010200" << "10200";
        QTest::newRow("zeros only") << "RemoveZerosEsquerda" << "000" << "0";
        QTest::newRow("zeros, empty") << "RemoveZerosEsquerda" << "" << "";
        QTest::newRow("zeros, none") << "RemoveZerosEsquerda" << "12" << "12";
        QTest::newRow("punctuation") << "RemovePontuacao" << "123.456.789-09 / x,y" << "12345678909x,y";
        // The text is trimmed, and every apostrophe becomes a backtick.
        QTest::newRow("quotes") << "TrocaAspas" << "  d'água 'x' " << "d`água `x`";
        QTest::newRow("capitals") << "PrimeiraMaiuscula" << "JOÃO DA silva" << "João Da Silva";
        // Accented capitals are not treated as word starts. The word is lowered but its first
        // letter is not raised, so "ÉLCIO" becomes "élcio".
        QTest::newRow("capitals, accented first letter") << "PrimeiraMaiuscula" << "ÉLCIO ávila" << "élcio ávila";
        // Only a letter after a blank starts a word. The letter after a hyphen stays low, and
        // "(bia)" keeps its lower b because the word begins with a bracket.
        QTest::newRow("capitals, after other marks") << "PrimeiraMaiuscula" << "ana-maria (bia)" << "Ana-maria (bia)";
        QTest::newRow("capitals, empty") << "PrimeiraMaiuscula" << "" << "";
        // Accented vowels lose their marks and "&" becomes "e", but "ñ" is kept as it is.
        QTest::newRow("accents") << "RemoveAcentos" << "Ação & Saúde: ÂNGELO, pão, ñ"
                                 << "Acao e Saude: ANGELO, pao, ñ";
    }
    void textRoutines()
    {
        // Maps the row's routine name to the function under test. at() throws on a misspelt name
        // instead of silently comparing with an empty result.
        static const std::map<QString, std::function<QString(const QString &)>> routines{
            {"SomenteNumeros", SomenteNumeros}, {"RemoveZerosEsquerda", RemoveZerosEsquerda},
            {"RemovePontuacao", RemovePontuacao}, {"TrocaAspas", TrocaAspas},
            {"PrimeiraMaiuscula", PrimeiraMaiuscula}, {"RemoveAcentos", RemoveAcentos}};
        QFETCH(QString, routine);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(routines.at(routine)(text), expected);
    }

    // A trailing separator adds no empty last piece, while inner and leading empty pieces are
    // kept. Empty text gives no pieces, and a lone separator gives one empty piece.
    void explode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("trailing separator and an empty piece") << "a;;b;" << ";" << QStringList{"a", "", "b"};
        QTest::newRow("no trailing separator") << "a;b" << ";" << QStringList{"a", "b"};
        QTest::newRow("leading separator") << ";a" << ";" << QStringList{"", "a"};
        QTest::newRow("longer separator") << "1<br>2<br>" << "<br>" << QStringList{"1", "2"};
        QTest::newRow("no separator in the text") << "abc" << ";" << QStringList{"abc"};
        QTest::newRow("empty") << "" << ";" << QStringList{};
        QTest::newRow("separator only") << ";" << ";" << QStringList{""};
    }
    void explode()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, pieces);
        QCOMPARE(Explode(text, separator), pieces);
    }

    void substituiTextoMemo()
    {
        QStringList memo{"Prezado [NOME],", "", "[NOME] e [NOME]"};
        // Every occurrence on every line is replaced. The replacement itself contains the tag, and
        // it is not expanded again, which would otherwise loop.
        SubstituiTextoMemo("[NOME]", "Ana [NOME] Maria", memo);
        QCOMPARE(memo, (QStringList{"Prezado Ana [NOME] Maria,", "", "Ana [NOME] Maria e Ana [NOME] Maria"}));
    }

    // The accepted rows cover dot-separated atoms, the full set of atom symbols, quoted local
    // parts with escapes, and 8-bit local characters. The rejected rows cover domains without a
    // dot, labels ending in a hyphen or starting with a digit, bad dots, blanks, extra or missing
    // "@", a carriage return inside quotes, an unclosed quote, an 8-bit domain and a slash.
    void validaEmail_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "farmacia@exemplo.com.br" << true;
        QTest::newRow("dots and atom characters") << "j.o+s_e!#$%&'*=?^`{|}~-@ex-emplo.com" << true;
        QTest::newRow("quoted local part") << "\"joao silva\"@exemplo.com" << true;
        QTest::newRow("escaped quote") << "\"a\\\"b\"@exemplo.com" << true;
        QTest::newRow("quoted then dot") << "\"a\".b@exemplo.com" << true;
        QTest::newRow("8-bit local part") << QString::fromUtf8("joão@exemplo.com") << true;
        QTest::newRow("double hyphen in a label") << "a@ex--emplo.com" << true;
        QTest::newRow("digits inside a label") << "a@exemplo2.com3" << true;
        QTest::newRow("domain without a dot") << "a@localhost" << false;
        QTest::newRow("label ending with a hyphen") << "a@exemplo-.com" << false;
        QTest::newRow("label beginning with a digit") << "a@1exemplo.com" << false;
        QTest::newRow("last label beginning with a digit") << "a@exemplo.1com" << false;
        QTest::newRow("trailing dot") << "a@exemplo.com." << false;
        QTest::newRow("two dots in the local part") << "a..b@exemplo.com" << false;
        QTest::newRow("local part starting with a dot") << ".a@exemplo.com" << false;
        QTest::newRow("local part ending with a dot") << "a.@exemplo.com" << false;
        QTest::newRow("blank") << "a b@exemplo.com" << false;
        QTest::newRow("two at signs") << "a@b@exemplo.com" << false;
        QTest::newRow("no at sign") << "exemplo.com" << false;
        QTest::newRow("carriage return in quotes") << "\"a\rb\"@exemplo.com" << false;
        QTest::newRow("unclosed quote") << "\"ab@exemplo.com" << false;
        QTest::newRow("8-bit domain") << QString::fromUtf8("a@exemplo.çom") << false;
        QTest::newRow("slash") << "a/b@exemplo.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validaEmail()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(ValidaEmail(address), valid);
    }

    // Blank input counts as valid. Eleven characters are checked as a CPF and fourteen as a CNPJ,
    // and any other length fails. As a mod-11 example, the first CPF digit of 529982247 uses
    // weights 10 down to 2: the sum is 295, 295 mod 11 is 9, and 11 - 9 gives 2, as in "-25".
    void validaCpfCnpj_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks only") << "   " << true;
        QTest::newRow("CPF") << "529.982.247-25" << true;
        QTest::newRow("CPF digits") << " 12345678909 " << true;
        QTest::newRow("CPF wrong first digit") << "529.982.247-35" << false;
        QTest::newRow("CPF wrong second digit") << "52998224726" << false;
        QTest::newRow("CPF remainder below 2 gives 0") << "00000000191" << true;
        // A CPF made of one repeated digit is rejected, even when punctuated.
        QTest::newRow("eleven ones with punctuation") << "111.111.111-11" << false;
        QTest::newRow("eleven zeros") << "00000000000" << false;
        QTest::newRow("CNPJ") << "11.222.333/0001-81" << true;
        QTest::newRow("CNPJ digits") << "11222333000181" << true;
        QTest::newRow("CNPJ wrong digits") << "11.222.333/0001-82" << false;
        // The first twelve CNPJ positions may hold letters, in either case. The two check digits
        // must still be digits, so "AB" at the end fails.
        QTest::newRow("alphanumeric CNPJ") << "12.ABC.345/01DE-35" << true;
        QTest::newRow("alphanumeric CNPJ, bare") << "12ABC34501DE35" << true;
        QTest::newRow("alphanumeric CNPJ, lower case") << "12abc34501de35" << true;
        QTest::newRow("alphanumeric CNPJ, wrong digits") << "12ABC34501DE36" << false;
        QTest::newRow("alphanumeric check digits") << "12ABC34501DEAB" << false;
        QTest::newRow("letters in a CPF") << "5299822A725" << false;
        QTest::newRow("13 digits") << "1122233300018" << false;
        QTest::newRow("12 digits") << "112223330001" << false;
        QTest::newRow("10 digits") << "5299822472" << false;
    }
    // Outside administrator mode a wrong number only returns false. No dialog may be raised.
    void validaCpfCnpj()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        ScriptedDialogs dialogs;
        QCOMPARE(ValidaCPFCNPJ(number), valid);
        QVERIFY(dialogs.shown().isEmpty());
    }

    // In administrator mode a wrong CPF or CNPJ raises an information box that shows the number
    // with the correct check digits. A number of the wrong length gets no box, which is why there
    // are three calls but only two texts.
    void wrongNumberShowsTheRightOneInSupportMode()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;
        Sistema.ModoAdministrador = true;
        QVERIFY(!ValidaCPFCNPJ("529.982.247-00"));
        QVERIFY(!ValidaCPFCNPJ("12ABC34501DE00"));
        QVERIFY(!ValidaCPFCNPJ("1122233300018"));  // wrong length: nothing to correct
        QCOMPARE(dialogs.texts(), (QStringList{"CPF/CNPJ Inválido.\n\rCorreto é:52998224725",
                                               "CPF/CNPJ Inválido.\n\rCorreto é:12ABC34501DE35"}));
        QCOMPARE(dialogs.shown().at(0).caption, QString("Informação"));
    }

    // The table runs the three mask routines through the map in masks. Punctuated input is first
    // reduced to its characters and then masked again.
    void masks_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CNPJ") << "FormataCPFCNPJ" << "11222333000181" << "11.222.333/0001-81";
        QTest::newRow("CNPJ, punctuated") << "FormataCPFCNPJ" << "11.222.333/0001-81" << "11.222.333/0001-81";
        QTest::newRow("alphanumeric CNPJ") << "FormataCPFCNPJ" << "12abc34501de35" << "12.ABC.345/01DE-35";
        QTest::newRow("CPF") << "FormataCPFCNPJ" << "52998224725" << "529.982.247-25";
        // Twelve characters fit neither mask, so they come back bare, with punctuation removed.
        QTest::newRow("12 digits stay bare") << "FormataCPFCNPJ" << "11.222.333/0001" << "112223330001";
        QTest::newRow("empty") << "FormataCPFCNPJ" << "" << "";
        QTest::newRow("MS registration") << "FormataRegistroMS" << "1234567890123" << "1.2345.6789.012-3";
        QTest::newRow("MS registration, punctuated")
            << "FormataRegistroMS" << "1.2345.6789.012-3" << "1.2345.6789.012-3";
        // Short registrations are masked only as far as they go, e.g. six digits give "1.2345.6".
        // Digits beyond thirteen are dropped.
        QTest::newRow("MS registration, short") << "FormataRegistroMS" << "123456" << "1.2345.6";
        QTest::newRow("MS registration, long") << "FormataRegistroMS" << "12345678901234" << "1.2345.6789.012-3";
        // Ten or eleven digits get "(0xx" plus the two-digit area code and ")", with the hyphen
        // before the last four digits. Any other length gives the bare digits.
        QTest::newRow("phone, 10 digits") << "FormataTelefone" << "(11) 3456-7890" << "(0xx11)3456-7890";
        QTest::newRow("phone, 11 digits") << "FormataTelefone" << "11987654321" << "(0xx11)98765-4321";
        QTest::newRow("phone, other") << "FormataTelefone" << "3456-7890" << "34567890";
    }
    void masks()
    {
        static const std::map<QString, std::function<QString(const QString &)>> routines{
            {"FormataCPFCNPJ", FormataCPFCNPJ}, {"FormataRegistroMS", FormataRegistroMS},
            {"FormataTelefone", FormataTelefone}};
        QFETCH(QString, routine);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(routines.at(routine)(text), expected);
    }

    // Uses a fresh database file in the scratch folder with a stamped table A and an unstamped
    // table B. The pinned clock supplies the stamp values.
    void recordStamps()
    {
        TempPastaSistema home;
        auto db = Database::open(home.file("s.dat"), Database::OpenMode::CreateIfMissing);
        db->exec("create table A (ID integer primary key, NOME text, DAT_INCLUSAO datetime, DAT_ALTERACAO datetime)");
        db->exec("create table B (ID integer primary key, NOME text)");

        Dataset a;
        a.setDatabase(db.get());
        a.setSql("select * from A");
        a.setUpdateTable("A", "ID");
        a.open();
        Clock::set(dt(2026, 3, 1, 10, 20, 30));
        a.append();
        a.setFieldValue("NOME", "x");
        // On an appended record, AtualizaDatasRegistro fills DAT_INCLUSAO only. DAT_ALTERACAO
        // stays null after the post.
        AtualizaDatasRegistro(a);
        a.post();
        QCOMPARE(db->scalar("select DAT_INCLUSAO from A").toString(), QString("2026-03-01 10:20:30"));
        QVERIFY(db->scalar("select DAT_ALTERACAO from A").isNull());

        Clock::set(dt(2026, 3, 2, 8, 0, 0));
        a.edit();
        // In edit state, only DAT_ALTERACAO takes the new time. The inclusion stamp keeps its
        // first value.
        AtualizaDatasRegistro(a);
        a.post();
        QCOMPARE(db->scalar("select DAT_INCLUSAO from A").toString(), QString("2026-03-01 10:20:30"));
        QCOMPARE(db->scalar("select DAT_ALTERACAO from A").toString(), QString("2026-03-02 08:00:00"));
        // After post the dataset is browsing, so this call must change nothing. No second post
        // follows.
        AtualizaDatasRegistro(a);  // browsing: nothing to stamp

        // A table without the stamp columns must still post normally. AtualizaDatasRegistro leaves
        // it alone rather than failing.
        Dataset b;  // no stamp columns: left alone
        b.setDatabase(db.get());
        b.setSql("select * from B");
        b.setUpdateTable("B", "ID");
        b.open();
        b.append();
        AtualizaDatasRegistro(b);
        b.post();
        QCOMPARE(db->scalar("select count(*) from B").toInt(), 1);
    }

    // Exercises the file helpers in a throwaway folder: sizes, reading bytes, pattern deletion and
    // the writability probes, along with the boxes they raise.
    void fileRoutines()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString f = dir.filePath("dados.bin");
        QByteArray content(3000, '\0');
        // Fills 3000 bytes with a repeating non-constant pattern, so a read that returns the wrong
        // bytes or the wrong length would not compare equal.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        writeFile(f, content);

        // A missing path and a folder both report -1. The text form returns the same number as a
        // string.
        QCOMPARE(TamanhoArquivo(f), 3000);
        QCOMPARE(TamanhoArquivo(dir.filePath("none")), -1);
        QCOMPARE(TamanhoArquivo(dir.path()), -1);
        QCOMPARE(TamanhoArquivoTexto(f), QString("3000"));
        QCOMPARE(TamanhoArquivoTexto(dir.filePath("none")), QString("-1"));
        QCOMPARE(CarregaArquivoBytes(f), content);
        // Reading a missing file throws Error instead of returning empty bytes.
        QVERIFY_THROWS_EXCEPTION(Error, CarregaArquivoBytes(dir.filePath("none")));

        writeFile(dir.filePath("a.tmp"), "1");
        writeFile(dir.filePath("B.TMP"), "1");
        writeFile(dir.filePath("c.txt"), "1");
        writeFile(dir.filePath("semextensao"), "1");
        // The pattern matches without regard to case, so "B.TMP" goes along with "a.tmp".
        ApagaArquivos(dir.filePath("*.tmp"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{"c.txt", "dados.bin", "semextensao"}));
        // "*.*" also removes "semextensao", a name with no dot, so the folder ends up with no
        // files.
        ApagaArquivos(dir.filePath("*.*"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        ApagaArquivos(dir.filePath("nada/*.*"));  // a missing folder is not an error

        Clock::set(dt(2026, 1, 2, 3, 4, 5));
        // A writable folder returns true, raises no box and leaves no probe file.
        // PastaTrabalhoGravavel removes its "iswriteble.tmp" probe from the system folder as well.
        QVERIFY(VerificaPastaGravavel(dir.path(), "nunca", true));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());  // the probe is gone
        QVERIFY(PastaTrabalhoGravavel());
        QVERIFY(!QFile::exists(home.file("iswriteble.tmp")));
        QVERIFY(dialogs.shown().isEmpty());

        const QString missing = dir.filePath("naoexiste");
        // For a missing folder, the given message is shown. An empty message with the flag set
        // shows the standard text naming the work folder (home.path(), not the folder tested) with
        // caption "Erro". An empty message with the flag off shows nothing.
        QVERIFY(!VerificaPastaGravavel(missing, "Sem acesso à pasta.", true));
        QVERIFY(!VerificaPastaGravavel(missing, "", true));
        QVERIFY(!VerificaPastaGravavel(missing, "", false));
        QCOMPARE(dialogs.texts(),
                 (QStringList{"Sem acesso à pasta.",
                              "A pasta de trabalho " + home.path()
                                  + " não está disponível para gravação.\n\rConsulte o administrador de rede!"}));
        QCOMPARE(dialogs.shown().at(1).caption, QString("Erro"));

        // Pointing the system folder at a missing path makes PastaTrabalhoGravavel fail. The test
        // asserts no dialog texts after this point.
        Sistema.PastaSistema = missing + "/";
        QVERIFY(!PastaTrabalhoGravavel());
    }

    // Each row feeds connectionTypeFrom a route table laid out like Linux's /proc/net/route,
    // together with a proxy flag, and states the connection type expected.
    void connectionType_data()
    {
        QTest::addColumn<QString>("routes");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("type");
        // The column header comes first. The helper rows below differ from one another in
        // interface, destination, gateway, flags or mask.
        const QString header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        const QString lan = "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        const QString local = "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
        const QString modem = "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
        // The same default route as lan, except for its flags field. The test treats it as down,
        // giving no connection.
        const QString down = "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
        QTest::newRow("no route") << header << false << "";
        QTest::newRow("only a local network") << header + local << false << "";
        QTest::newRow("default route down") << header + down << false << "";
        QTest::newRow("LAN") << header + local + lan << false << "LAN";
        QTest::newRow("modem") << header + modem << false << "MODEM";
        // A ppp default route gives "MODEM" even when a LAN default route comes before it.
        QTest::newRow("modem wins over LAN") << header + lan + modem << false << "MODEM";
        // A proxy turns a LAN connection into "PROXY". With no route at all it still gives an
        // empty type.
        QTest::newRow("LAN behind a proxy") << header + lan << true << "PROXY";
        QTest::newRow("proxy without a connection") << header << true << "";
        QTest::newRow("unreadable table") << "" << false << "";
    }
    void connectionType()
    {
        QFETCH(QString, routes);
        QFETCH(bool, proxy);
        QFETCH(QString, type);
        QCOMPARE(connectionTypeFrom(routes, proxy), type);
    }

    // These checks hold on this platform. There is a non-empty user name of at most 50 characters,
    // an empty Windows version and no Windows 95. The system summary must contain each of its
    // fixed labels.
    void systemRoutines()
    {
        QVERIFY(!UsuarioWindows().isEmpty());
        QVERIFY(UsuarioWindows().size() <= 50);
        QCOMPARE(VersaoWindows(), QString());
        QVERIFY(!EhWindows95());
        const QString info = InformacoesSistema();
        QVERIFY2(info.startsWith("Sistema Operacional: "), qPrintable(info));
        QVERIFY(info.contains(") Registrado para: "));
        QVERIFY(info.contains(" Organização: "));
        QVERIFY(info.contains(" Processador:"));
        // The first address that is not the loopback's, as the maker's messages expect.
        QCOMPARE(PrimeiroIPv4({QHostAddress("127.0.0.1"), QHostAddress("::1"), QHostAddress("192.168.0.10"),
                               QHostAddress("10.0.0.5")}),
                 QString("192.168.0.10"));
        QCOMPARE(PrimeiroIPv4({QHostAddress("127.0.0.1")}), QString());
        // With the second argument true, an address in the 127 range may be returned, while IPv6
        // ::1 is still skipped. Without it, a list of only loopback yields an empty string.
        QCOMPARE(PrimeiroIPv4({QHostAddress("::1"), QHostAddress("127.0.1.1")}, true), QString("127.0.1.1"));
        const QString ip = RetornaIP();
        QVERIFY2(ip.isEmpty() || QHostAddress(ip).protocol() == QAbstractSocket::IPv4Protocol, qPrintable(ip));
        const QString tipo = TipoConexao();
        QVERIFY(QStringList({"", "WWW", "LAN", "MODEM", "PROXY"}).contains(tipo));
        QVERIFY(VerificaDataServidor());
        QVERIFY(VerificaConexaoWeb("http://127.0.0.1:1/"));
        QVERIFY(RetornaVerdadeiro());
        // EstaOnline reports the value of Sistema.Online as it was just set.
        Sistema.Online = true;
        QVERIFY(EstaOnline());
        Sistema.Online = false;
        QVERIFY(!EstaOnline());
    }

    // Rows alternate white and light grey by row number. Selection paints blue, and selection with
    // focus paints yellow. The text colours checked in gridRowPainter follow the same states.
    void gridRowPainter_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("background");
        QTest::newRow("first record") << 0 << int(QStyle::State_Enabled) << QColor(255, 255, 255);
        QTest::newRow("second record") << 1 << int(QStyle::State_Enabled) << QColor(244, 245, 247);
        QTest::newRow("third record") << 2 << int(QStyle::State_Enabled) << QColor(255, 255, 255);
        QTest::newRow("selected") << 1 << int(QStyle::State_Enabled | QStyle::State_Selected) << QColor(0, 0, 255);
        QTest::newRow("focused") << 1 << int(QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus)
                                 << QColor(255, 255, 0);
    }
    // Paints one cell into a magenta-filled image. Two corner pixels must then show the row's
    // background, proving the whole rect was filled.
    void gridRowPainter()
    {
        QFETCH(int, row);
        QFETCH(int, state);
        QFETCH(QColor, background);
        QStandardItemModel model(3, 1);
        for (int r = 0; r < 3; ++r)
            model.setItem(r, 0, new QStandardItem("WWWWWWWW"));
        PintaLinhaGrid painter;
        QImage image(120, 20, QImage::Format_RGB32);
        // Magenta is a colour none of the states paint, so any unpainted pixel would fail the
        // corner checks.
        image.fill(Qt::magenta);
        {
            // The painter is scoped so that it ends before the image is read back.
            QPainter p(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 120, 20);
            option.state = QStyle::State(state);
            painter.paint(&p, option, model.index(row, 0));
        }
        QCOMPARE(image.pixelColor(1, 1), background);
        QCOMPARE(image.pixelColor(118, 18), background);
        // Some text was drawn, in the text colour of the state.
        const QColor text = state & QStyle::State_HasFocus  ? QColor(0, 0, 255)
                            : state & QStyle::State_Selected ? QColor(255, 255, 255)
                                                              : QColor(0, 0, 0);
        // Scans every pixel until one matches the expected text colour, which shows the "WWWWWWWW"
        // item was drawn in that state's colour.
        bool found = false;
        for (int x = 0; x < image.width() && !found; ++x)
            for (int y = 0; y < image.height() && !found; ++y)
                found = image.pixelColor(x, y) == text;
        QVERIFY(found);
    }
    // Seeds one establishment row and loads it into the Estabelecimento global. It checks the
    // copied fields, the joined address, the inventory dates, the distributor flag and the
    // one-time caption mark.
    void establishmentLoader()
    {
        FixtureDb fx;
        RestauraGlobaisPadrao();
        Sistema.PastaSistema = fx.pasta().path();
        DadosEstabelecimento d;
        d.distribuidor = true;
        d.datInventario = QDate(2024, 5, 10);
        // Address parts carry stray blanks and an empty complement. The expected Endereco shows
        // that they are trimmed, the empty part is skipped and single spaces join the rest.
        fx.estabelecimento(d, {{"DES_LOGRADOURO", " Rua das Flores "}, {"DES_NUMERO", "10"},
                               {"DES_COMPLEMENTO", ""}, {"DES_BAIRRO", " Centro"},
                               {"NUM_FONE", "1133334444"}, {"NUM_FAX", "1133335555"},
                               {"DES_EMAIL", "contato@modelo.com.br"},
                               {"DAT_INVENTARIO_ANTIGA", QDate(2023, 1, 2)}});
        RestauraGlobaisPadrao();
        QString caption = "QUIVAREL";
        // The loader reads and writes the main caption through these two callbacks. Here they
        // point at a local string, and they are cleared at the end.
        setMainCaptionAccess([&caption] { return caption; }, [&caption](const QString &c) { caption = c; });

        CarregaDadosEstabelecimento();
        const TEstabelecimento &e = Estabelecimento;
        QCOMPARE(e.NumCpfCnpj, QString("11222333000181"));
        QCOMPARE(e.NomPessoa, QString("Farmácia Modelo Ltda"));
        QCOMPARE(e.NomFantasia, QString("Farmácia Modelo"));
        QCOMPARE(e.NomSigla, QString("MODELO"));
        QCOMPARE(e.CodMunicipio, 3550308);
        QCOMPARE(e.CodUf, 35);
        QCOMPARE(e.NomMunicipio.isEmpty(), false);
        QCOMPARE(e.SigUf, QString("SP"));
        QCOMPARE(e.Endereco, QString("Rua das Flores 10 Centro"));
        QCOMPARE(e.NumFone, QString("1133334444"));
        QCOMPARE(e.NumFax, QString("1133335555"));
        QCOMPARE(e.DesEmail, QString("contato@modelo.com.br"));
        QCOMPARE(e.DatInventario.date(), QDate(2024, 5, 10));
        QCOMPARE(e.DatInventarioAntiga.date(), QDate(2023, 1, 2));
        QVERIFY(e.SitDistribuidor);
        // The inventory date is set, but no inventory transmission exists, so it is not accepted.
        QVERIFY(!e.SitInventarioAceito);  // confirmed but never sent
        // Loading appends "/d1.1" to the caption. A second load leaves it as is, not "/d1.1/d1.1".
        QCOMPARE(caption, QString("QUIVAREL/d1.1"));
        CarregaDadosEstabelecimento();
        QCOMPARE(caption, QString("QUIVAREL/d1.1"));  // marked once
        setMainCaptionAccess({}, {});
    }

    // A 1899 inventory date is treated as no date. It is cleared both in memory and in the stored
    // PESSOA row, and so the inventory cannot count as accepted.
    void invalidInventoryDateIsCleared()
    {
        FixtureDb fx;
        fx.estabelecimento({}, {{"DAT_INVENTARIO", "1899-01-01"}});
        CarregaDadosEstabelecimento();
        QVERIFY(!Estabelecimento.DatInventario.isValid());
        QVERIFY(fx.db().scalar("select DAT_INVENTARIO from PESSOA where COD_CATEGORIA_PESSOA = 'EST'").isNull());
        QVERIFY(!Estabelecimento.SitInventarioAceito);
    }

    // Acceptance needs a confirmed inventory date, and then only the last inventory ("I")
    // transmission's SIT_ACEITO decides. "N" or null there means not accepted.
    void inventoryAccepted_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("inventorySendings");  // SIT_ACEITO of each, in order
        QTest::addColumn<bool>("accepted");
        QTest::newRow("confirmed, never sent") << true << QStringList{} << false;
        QTest::newRow("confirmed, accepted") << true << QStringList{"S"} << true;
        QTest::newRow("confirmed, last refused") << true << QStringList{"S", "N"} << false;
        QTest::newRow("confirmed, last accepted") << true << QStringList{"N", "S"} << true;
        QTest::newRow("confirmed, last unanswered") << true << QStringList{"S", ""} << false;
        QTest::newRow("not confirmed, accepted sending") << false << QStringList{"S"} << false;
    }
    void inventoryAccepted()
    {
        QFETCH(bool, confirmed);
        QFETCH(QStringList, inventorySendings);
        QFETCH(bool, accepted);
        FixtureDb fx;
        DadosEstabelecimento d;
        if (confirmed)
            d.datInventario = QDate(2024, 5, 10);
        fx.estabelecimento(d);
        // A later accepted movement period does not count.
        for (const QString &sit : inventorySendings)
            fx.transmissao(QDate(2024, 5, 10), QDate(2024, 5, 10), "I",
                           {{"SIT_ACEITO", sit.isEmpty() ? QVariant() : QVariant(sit)}});
        // An accepted movement ("M") transmission is added in every row. It must never make an
        // inventory count as accepted.
        fx.transmissao(QDate(2024, 6, 1), QDate(2024, 6, 30), "M", {{"SIT_ACEITO", "S"}});
        CarregaDadosEstabelecimento();
        QCOMPARE(Estabelecimento.SitInventarioAceito, accepted);
    }

    // With no transmissions, loading clears a previous value to invalid rather than keeping it.
    void transmissionDates()
    {
        FixtureDb fx;
        fx.estabelecimento();
        Estabelecimento.DatUltimaTransmissao = QDateTime(QDate(2000, 1, 1), QTime());
        CarregaDatasTransmissao();
        QVERIFY(!Estabelecimento.DatUltimaTransmissao.isValid());
        QVERIFY(!Estabelecimento.DatUltimaTransmissaoAceita.isValid());

        fx.transmissao(QDate(2024, 5, 1), QDate(2024, 5, 31), "M", {{"SIT_ACEITO", "S"}});
        fx.transmissao(QDate(2024, 7, 1), QDate(2024, 7, 31), "M", {{"SIT_ACEITO", "N"}});
        // The rows are inserted out of date order. The results show the latest end date over all
        // rows (July) and the latest accepted end date (June), not the last ones inserted.
        fx.transmissao(QDate(2024, 6, 1), QDate(2024, 6, 30), "M", {{"SIT_ACEITO", "S"}});
        CarregaDatasTransmissao();
        QCOMPARE(Estabelecimento.DatUltimaTransmissao.date(), QDate(2024, 7, 31));
        QCOMPARE(Estabelecimento.DatUltimaTransmissaoAceita.date(), QDate(2024, 6, 30));
    }

    // A pharmacy needs a confirmed inventory date. A distributor with no inventory rows passes
    // without one, but once it has a row the date must be confirmed.
    void initialInventory_data()
    {
        QTest::addColumn<bool>("distributor");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("result");
        QTest::newRow("pharmacy, confirmed") << false << true << 1 << true;
        QTest::newRow("pharmacy, not confirmed") << false << false << 0 << false;
        QTest::newRow("distributor, confirmed") << true << true << 1 << true;
        QTest::newRow("distributor, nothing to confirm") << true << false << 0 << true;
        QTest::newRow("distributor, one row unconfirmed") << true << false << 1 << false;
    }
    void initialInventory()
    {
        QFETCH(bool, distributor);
        QFETCH(bool, confirmed);
        QFETCH(int, rows);
        QFETCH(bool, result);
        FixtureDb fx;
        DadosEstabelecimento d;
        d.distribuidor = distributor;
        if (confirmed)
            d.datInventario = QDate(2024, 5, 10);
        fx.estabelecimento(d);
        // The inventory rows all use this single product and are told apart by lot names L0, L1
        // and so on.
        const int produto = fx.produto("Produto A", "1.0023.0081.002-0");
        for (int i = 0; i < rows; ++i)
            fx.inventario(produto, QString("L%1").arg(i), 10);
        CarregaDadosEstabelecimento();
        QCOMPARE(VerificaInventarioInicial(), result);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the test class declares Q_OBJECT
// inside this .cpp file.
QTEST_MAIN(TestFuncoes)
#include "tst_funcoes.moc"
