/*
 * Tests the message helpers in Funcoes through ScriptedDialogs, which records the kind, icon,
 * caption and text of each dialog shown and returns scripted answers. MostraErro, Confirma and
 * Informa each add one record, and a confirm with no scripted answer returns false. When
 * Sistema.ModoAdministrador is set, MostraErro also writes its message to the trace file in the
 * home folder and replaces what the file held before. ExibeMensagem returns the number of the
 * chosen button, from 1 to 3. It returns 0 when the dialog is closed or the scripted answer is
 * outside that range.
 */
#include "app/Funcoes.h"
#include "app/global.h"
#include "support/ScriptedDialogs.h"
#include "support/TempPastaSistema.h"

#include <QFile>
#include <QtTest>

class TestFuncoes : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxes()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;

        MostraErro(QStringLiteral("Falhou.\n\rTente de novo"));
        // Outside support mode the error box leaves no trace file behind.
        QVERIFY(!QFile::exists(home.file(NomeArquivoTraceErro)));

        QVERIFY(!Confirma(QStringLiteral("Excluir?")));  // unanswered: the default button "Não"
        dialogs.answerConfirm(true);
        QVERIFY(Confirma(QStringLiteral("Gravar?")));
        Informa(QStringLiteral("Pronto."), QStringLiteral("Informação"));

        // There are four records in order: the error, both confirms and the information box.
        // Record 2, the answered confirm, is not inspected.
        QCOMPARE(dialogs.shown().size(), 4);
        const auto &erro = dialogs.shown().at(0);
        QCOMPARE(erro.kind, QStringLiteral("message"));
        QCOMPARE(erro.icon, Dialogs::Icon::Error);
        QCOMPARE(erro.caption, QStringLiteral("Erro"));
        // The text reaches the dialog unchanged, including the "\n\r" line break pair.
        QCOMPARE(erro.text, QStringLiteral("Falhou.\n\rTente de novo"));
        QCOMPARE(dialogs.shown().at(1).caption, QStringLiteral("Confirmação"));
        QCOMPARE(dialogs.shown().at(1).kind, QStringLiteral("confirm"));
        QCOMPARE(dialogs.shown().at(3).icon, Dialogs::Icon::Information);
        QCOMPARE(dialogs.shown().at(3).caption, QStringLiteral("Informação"));
        QCOMPARE(dialogs.shown().at(3).text, QStringLiteral("Pronto."));
    }

    void errorTraceInSupportMode()
    {
        TempPastaSistema home;
        ScriptedDialogs dialogs;
        // Support mode is what makes MostraErro write the trace file.
        Sistema.ModoAdministrador = true;
        QFile old(home.file(NomeArquivoTraceErro));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new message, so the exact comparison below shows the
        // file was truncated before writing, not overwritten in place.
        old.write("uma mensagem anterior bem mais longa");
        old.close();

        MostraErro(QStringLiteral("Violação de chave"));
        QFile trace(home.file(NomeArquivoTraceErro));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(trace.readAll()), QStringLiteral("Violação de chave"));
        // The trace is written in addition to the dialog, not instead of it.
        QCOMPARE(dialogs.lastText(), QStringLiteral("Violação de chave"));
    }

    void htmlMessageBox_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("Sim") << 1 << 1;
        QTest::newRow("Não") << 2 << 2;
        QTest::newRow("Talvez") << 3 << 3;
        // An answer of 0 stands for a closed dialog.
        QTest::newRow("closed") << 0 << 0;
        // Answer 7 matches none of the three buttons and is returned as 0, the same as a closed
        // dialog.
        QTest::newRow("out of range") << 7 << 0;
    }
    void htmlMessageBox()
    {
        QFETCH(int, answer);
        QFETCH(int, expected);
        ScriptedDialogs dialogs;
        dialogs.answerChoose(answer);
        // Three button labels are passed, so answers 1 to 3 map to them. The result equals the
        // scripted answer only inside that range.
        QCOMPARE(ExibeMensagem(QStringLiteral("<b>Atenção</b>"), QStringLiteral("Aviso"), 400, 200,
                               QStringLiteral("Enviar"), QStringLiteral("Depois"),
                               QStringLiteral("Nunca")),
                 expected);
        // ExibeMensagem shows exactly one dialog, of kind "choose", with the caption and the HTML
        // text passed through untouched.
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().constFirst().kind, QStringLiteral("choose"));
        QCOMPARE(dialogs.shown().constFirst().caption, QStringLiteral("Aviso"));
        QCOMPARE(dialogs.shown().constFirst().text, QStringLiteral("<b>Atenção</b>"));
    }
};

QTEST_MAIN(TestFuncoes)
#include "tst_funcoes.moc"
