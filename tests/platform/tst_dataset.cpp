/*
 * Tests the data-entry layer built on Database. Dataset runs a parameterised SELECT, moves between
 * Browse, Insert and Edit, and writes changes back to one update table, calling the onNewRecord,
 * beforePost, afterPost and afterScroll hooks along the way. FieldBinder ties Qt editors to
 * fields, showing the current record and writing edits on post or commit. translateEditMask turns
 * a classic "mask;saveLiterals;blank" string into a Qt input mask plus the rule for the text a
 * field receives. aplicaMascara and posicaoFim shape how a masked QLineEdit reacts to clicks, End
 * and typing.
 */
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestDataset : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

    // Reads one PESSOA row by key and writes back to PESSOA keyed by SEQ_PESSOA. Tests set
    // :SEQ_PESSOA before open, and 0 matches no generated key, so the dataset opens empty, ready
    // for inserting.
    std::unique_ptr<Dataset> editQuery()
    {
        auto ds = std::make_unique<Dataset>();
        ds->setSql("select * from PESSOA where SEQ_PESSOA = :SEQ_PESSOA");
        ds->setUpdateTable("PESSOA", "SEQ_PESSOA");
        return ds;
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath("t.dat"));
        m_db = Database::open(m_dir.filePath("t.dat"), Database::OpenMode::CreateIfMissing);
        // Datasets here are opened with no database argument, after this call registers the fresh
        // connection.
        Database::setCurrent(m_db.get());
        // PESSOA has a default for SIT_CANCELADO and a foreign key to UF. VW_PESSOA adds SIG_UF, a
        // column that PESSOA does not have.
        m_db->execScript(
            "CREATE TABLE UF (COD_UF INTEGER PRIMARY KEY, SIG_UF TEXT COLLATE PTBR);"
            "INSERT INTO UF VALUES (35, 'SP'), (33, 'RJ');"
            "CREATE TABLE PESSOA (SEQ_PESSOA INTEGER PRIMARY KEY AUTOINCREMENT,"
            " NOM_PESSOA TEXT COLLATE PTBR NOT NULL, NUM_CPF_CNPJ TEXT COLLATE PTBR UNIQUE,"
            " DAT_NASCIMENTO DATE, DAT_INCLUSAO DATETIME, VAL_LIMITE REAL, COD_UF INTEGER REFERENCES UF,"
            " SIT_CANCELADO TEXT DEFAULT 'N', DES_OBS TEXT);"
            "CREATE VIEW VW_PESSOA AS SELECT P.*, U.SIG_UF FROM PESSOA P LEFT JOIN UF U ON U.COD_UF = P.COD_UF;");
    }
    void cleanup() { m_db.reset(); }

    void insertEditDeleteCycle()
    {
        auto ds = editQuery();
        ds->setParam("SEQ_PESSOA", 0);
        QStringList hooks;
        // onNewRecord runs on append, so the new row already has COD_UF 35 before anything else is
        // set.
        ds->onNewRecord = [&](Dataset &d) {
            hooks << "new";
            d.setFieldValue("COD_UF", 35);
        };
        ds->beforePost = [&](Dataset &d) {
            // The hook logs the state as text. The expected "before:2" means the state converts to
            // 2 during an insert.
            hooks << "before:" + Dataset::convert(Dataset::FieldType::Text, int(d.state())).toString();
        };
        ds->afterPost = [&](Dataset &) { hooks << "after"; };
        ds->open();
        QVERIFY(ds->isEmpty());
        QCOMPARE(ds->state(), Dataset::State::Browse);

        ds->append();
        QCOMPARE(ds->state(), Dataset::State::Insert);
        ds->setFieldValue("NOM_PESSOA", QString("D'Ávila; DROP TABLE PESSOA"));
        // Text set on a DATE column is converted: it is stored as 1980-02-29 and reads back as
        // QDate(1980, 2, 29).
        ds->setFieldValue("DAT_NASCIMENTO", QString("1980-02-29"));
        // A blank string in the REAL column becomes NULL, not 0 or empty text.
        ds->setFieldValue("VAL_LIMITE", QString("  "));
        ds->post();
        // The log fixes the order: onNewRecord at append, then beforePost and afterPost around the
        // write.
        QCOMPARE(hooks, QStringList({"new", "before:2", "after"}));
        QCOMPARE(ds->state(), Dataset::State::Browse);
        // The name is looked up regardless of case, and the key SQLite generated is already in the
        // dataset after post.
        const qlonglong key = ds->fieldByName("seq_pessoa").toLongLong();
        QVERIFY(key > 0);
        // Defaults of the table come back after the insert; the apostrophe and semicolon are data.
        QCOMPARE(ds->fieldByName("SIT_CANCELADO").toString(), QString("N"));
        QCOMPARE(m_db->scalar("SELECT NOM_PESSOA FROM PESSOA").toString(), QString("D'Ávila; DROP TABLE PESSOA"));
        QCOMPARE(m_db->scalar("SELECT DAT_NASCIMENTO FROM PESSOA").toString(), QString("1980-02-29"));
        QCOMPARE(ds->fieldByName("DAT_NASCIMENTO").toDate(), QDate(1980, 2, 29));
        QVERIFY(ds->fieldByName("VAL_LIMITE").isNull());

        ds->edit();
        ds->setFieldValue("VAL_LIMITE", 1234.5);
        ds->setFieldValue("DAT_INCLUSAO", QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
        // oldValue returns the value from before edit, here NULL, even after setFieldValue has
        // changed the field.
        QCOMPARE(ds->oldValue("VAL_LIMITE"), QVariant());
        ds->post();
        QCOMPARE(m_db->scalar("SELECT DAT_INCLUSAO FROM PESSOA").toString(), QString("2024-03-01 10:20:30"));
        ds->setDisplayFormat("VAL_LIMITE", ",##0.00");
        // ",##0.00" groups thousands and fixes two decimals, so 1234.5 shows as "1,234.50".
        // Date-times show as dd/MM/yyyy followed by the time.
        QCOMPARE(ds->displayText("VAL_LIMITE"), QString("1,234.50"));
        QCOMPARE(ds->displayText("DAT_INCLUSAO"), QString("01/03/2024 10:20:30"));

        ds->edit();
        ds->setFieldValue("NOM_PESSOA", QString("Outro"));
        // cancel discards the unposted change and brings back the posted name.
        ds->cancel();
        QCOMPARE(ds->fieldByName("NOM_PESSOA").toString(), QString("D'Ávila; DROP TABLE PESSOA"));

        // Reopening by key finds the row again; Delete removes it.
        ds->setParam("SEQ_PESSOA", key);
        // Reopening with the real key brings back the inserted row as a one-record result.
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        // deleteRecord removes the row from the table as well as from the dataset.
        ds->deleteRecord();
        QVERIFY(ds->isEmpty());
        QCOMPARE(m_db->scalar("SELECT count(*) FROM PESSOA").toInt(), 0);
    }

    void failedPostKeepsTheRecordInEdit()
    {
        m_db->exec("INSERT INTO PESSOA (NOM_PESSOA, NUM_CPF_CNPJ) VALUES ('A', '1')");
        auto ds = editQuery();
        ds->setParam("SEQ_PESSOA", 0);
        ds->open();
        ds->append();
        ds->setFieldValue("NOM_PESSOA", QString("B"));
        ds->setFieldValue("NUM_CPF_CNPJ", QString("1"));
        try {
            // NUM_CPF_CNPJ is UNIQUE and '1' is already taken, so the write fails with
            // DuplicateKey.
            ds->post();
            QFAIL("duplicate accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
        }
        // A failed post keeps the dataset in Insert with the values already set, so one field can
        // be corrected and the post retried.
        QCOMPARE(ds->state(), Dataset::State::Insert);
        QCOMPARE(ds->fieldByName("NOM_PESSOA").toString(), QString("B"));
        ds->setFieldValue("NUM_CPF_CNPJ", QString("2"));
        ds->post();
        QCOMPARE(m_db->scalar("SELECT count(*) FROM PESSOA").toInt(), 2);

        // A refusing beforePost hook leaves the record in edit and writes nothing.
        ds->beforePost = [](Dataset &) { throw Abort(); };
        ds->edit();
        ds->setFieldValue("NOM_PESSOA", QString("C"));
        QVERIFY_THROWS_EXCEPTION(Abort, ds->post());
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(m_db->scalar("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'C'").toInt(), 0);
    }

    void viewRowsWriteOnlyBaseColumnsAndScroll()
    {
        m_db->exec("INSERT INTO PESSOA (NOM_PESSOA, COD_UF) VALUES ('Ana', 35), ('Bia', 33), ('Caio', NULL)");
        Dataset ds;
        ds.setSql("SELECT * FROM VW_PESSOA ORDER BY NOM_PESSOA");
        ds.setUpdateTable("PESSOA", "SEQ_PESSOA");
        int scrolls = 0;
        ds.afterScroll = [&](Dataset &) { ++scrolls; };
        ds.open();
        QCOMPARE(ds.recordCount(), 3);
        // inTable marks columns that exist in the update table. SIG_UF comes only from the view,
        // so it has no PESSOA column to write.
        QVERIFY(!ds.field("SIG_UF").inTable);
        QVERIFY(ds.field("NOM_PESSOA").inTable);
        // Both the field name and the value match regardless of case, so "BIA" finds 'Bia'.
        QVERIFY(ds.locate("nom_pessoa", QString("BIA")));
        QCOMPARE(ds.fieldByName("SIG_UF").toString(), QString("RJ"));
        ds.edit();
        ds.setFieldValue("NOM_PESSOA", QString("Beatriz"));
        // Changing the view-only SIG_UF does not stop the post, which must still write the new
        // name to the PESSOA row with COD_UF 33.
        ds.setFieldValue("SIG_UF", QString("XX"));
        ds.post();
        QCOMPARE(m_db->scalar("SELECT NOM_PESSOA FROM PESSOA WHERE COD_UF = 33").toString(), QString("Beatriz"));
        // The order stays Ana, Beatriz, Caio, so next moves from the edited row to Caio, and one
        // more next reaches eof.
        ds.next();
        QCOMPARE(ds.fieldByName("NOM_PESSOA").toString(), QString("Caio"));
        ds.next();
        QVERIFY(ds.eof());
        // Open, locate and the two next calls each move the record, hence at least three
        // afterScroll calls.
        QVERIFY(scrolls >= 3);
        QVERIFY_THROWS_EXCEPTION(Error, ds.fieldByName("NAO_EXISTE"));
        // After post the dataset is back in Browse, where setting a field throws instead of
        // starting an edit.
        QVERIFY_THROWS_EXCEPTION(Error, ds.setFieldValue("NOM_PESSOA", QString("x")));
    }

    // By these rows: classic 9 becomes Qt 0, classic 0 becomes Qt 9, and A and a become N and n. A
    // leading ! is dropped, # and > carry over, and an empty or missing blank part becomes _. The
    // second part sets saveLiterals; a bare mask keeps literals.
    void editMaskTranslation_data()
    {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<bool>("saveLiterals");
        QTest::addColumn<QString>("typed"); // what Qt's line edit displays after typing
        QTest::addColumn<QString>("field"); // what the field receives
        QTest::newRow("date") << "99/99/9999;1; "
                              << "00/00/0000; " << true << "31/12/2024"
                              << "31/12/2024";
        // A date left empty gives an empty field, not its slashes.
        QTest::newRow("date empty") << "99/99/9999;1; "
                                    << "00/00/0000; " << true << "  /  /    "
                                    << "";
        // Trailing blanks are dropped from the field text, so "01/02/____" gives "01/02/".
        QTest::newRow("date underscores") << "!99/99/9999;1;_"
                                          << "00/00/0000;_" << true << "01/02/____"
                                          << "01/02/";
        QTest::newRow("month") << "!99/9999;1;_"
                               << "00/0000;_" << true << "05/2024"
                               << "05/2024";
        // With saveLiterals off, the field keeps only the typed characters, so "123.456.789-01"
        // gives "12345678901".
        QTest::newRow("cpf") << "999.999.999-99;0; "
                             << "000.000.000-00; " << false << "123.456.789-01"
                             << "12345678901";
        QTest::newRow("cpf leading") << "!999.999.999-99;0; "
                                     << "000.000.000-00; " << false << "123.456.789-01"
                                     << "12345678901";
        QTest::newRow("cnpj") << "99.999.999/9999-99;0; "
                              << "00.000.000/0000-00; " << false << "12.345.678/0001-95"
                              << "12345678000195";
        QTest::newRow("cnpj literals") << "99.999.999/9999-99;1;_"
                                       << "00.000.000/0000-00;_" << true << "12.345.678/0001-95"
                                       << "12.345.678/0001-95";
        QTest::newRow("cnpj root") << "99.999.999/9999;0; "
                                   << "00.000.000/0000; " << false << "12.345.678/0001"
                                   << "123456780001";
        QTest::newRow("cep") << "99.999-999;0; "
                             << "00.000-000; " << false << "01.310-100"
                             << "01310100";
        QTest::newRow("ms registration") << "!9.9999.9999.999-9;1; "
                                         << "0.0000.0000.000-0; " << true << "1.2345.6789.012-3"
                                         << "1.2345.6789.012-3";
        QTest::newRow("ms fixed one") << "!1.9999.9999.999-9;1; "
                                      << "1.0000.0000.000-0; " << true << "1.0123.4567.890-1"
                                      << "1.0123.4567.890-1";
        // Inside the text, each _ blank becomes a space, and only trailing ones are cut, leaving
        // "1.2345.    .   -".
        QTest::newRow("ms no blank") << "!9.9999.9999.999-9;1;"
                                     << "0.0000.0000.000-0;_" << true << "1.2345.____.___-_"
                                     << "1.2345.    .   -";
        QTest::newRow("ms bare") << "9.9999.9999.999-9"
                                 << "0.0000.0000.000-0;_" << true << "1.2345.6789.012-3"
                                 << "1.2345.6789.012-3";
        QTest::newRow("barcode") << "!9999999999999;0;"
                                 << "0000000000000;_" << false << "7891234567890"
                                 << "7891234567890";
        QTest::newRow("signed days") << "#999;1;_"
                                     << "#000;_" << true << "-30_"
                                     << "-30";
        QTest::newRow("year") << "9999"
                              << "0000;_" << true << "2024"
                              << "2024";
        QTest::newRow("dcb") << "99999;0; "
                             << "00000; " << false << "01234"
                             << "01234";
        // The trailing blank is cut, so "F10 " gives "F10".
        QTest::newRow("icd letter") << "A999;0; "
                                    << "N000; " << false << "F10 "
                                    << "F10";
        QTest::newRow("upper batch") << ">aaaaaaaaaaaa;0; "
                                     << ">nnnnnnnnnnnn; " << false << "AB12        "
                                     << "AB12";
        QTest::newRow("qt letters literal") << "\\X-0;1;_"
                                            << "\\X-9;_" << true << "X-5"
                                            << "X-5";
    }
    void editMaskTranslation()
    {
        QFETCH(QString, classica);
        QFETCH(QString, qt);
        QFETCH(bool, saveLiterals);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        const EditMask m = translateEditMask(classica);
        QCOMPARE(m.inputMask, qt);
        QCOMPARE(m.saveLiterals, saveLiterals);
        // fieldText turns what the editor displays into the value the field receives.
        QCOMPARE(m.fieldText(typed), field);
        // The Qt line edit takes the translated mask (it leaves out a blank character " ").
        QLineEdit edit;
        edit.setInputMask(m.inputMask);
        QCOMPARE(edit.inputMask(), qt.endsWith("; ") ? qt.chopped(2) : qt);
    }

    // A click anywhere into an empty masked editor types from its first position, also when the
    // mask shows a fixed character before anything is typed.
    void clickIntoEmptyMaskedEdit_data()
    {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("cnpj") << "99.999.999/9999-99;0; "
                              << "12345678000195"
                              << "12.345.678/0001-95";
        // The first typed 1 lands on the mask's fixed 1, and the next twelve digits fill the
        // slots, giving "1.0043.0021.001-1".
        QTest::newRow("ms fixed one") << "!1.9999.9999.999-9;1; "
                                      << "1004300210011"
                                      << "1.0043.0021.001-1";
    }
    void clickIntoEmptyMaskedEdit()
    {
        QFETCH(QString, classica);
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        QLineEdit edit;
        // aplicaMascara installs the translated mask on the editor; the cursor behaviour checked
        // here is expected from it, not from setInputMask alone.
        aplicaMascara(&edit, translateEditMask(classica).inputMask);
        edit.resize(200, 24);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The click lands 4 pixels from the right edge, past every free position, yet the cursor
        // must go to 0.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, edit.height() / 2));
        QCOMPARE(edit.cursorPosition(), 0);
        QTest::keyClicks(&edit, digitado);
        QCOMPARE(edit.displayText(), mostrado);
    }

    // End, then a character: the first free position after what was typed (else the last free one)
    // takes it.
    void endThenTypeInMaskedEdit_data()
    {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("depois");
        // After "1203202", the year has one free slot, so End followed by 4 completes
        // "12/03/2024".
        QTest::newRow("date, year missing a digit") << "99/99/9999;1; "
                                                    << "1203202"
                                                    << "12/03/2024";
        // With nothing typed, the first free position is the first day digit, so 4 lands there.
        QTest::newRow("date, empty") << "99/99/9999;1; "
                                     << ""
                                     << "4 /  /    ";
        QTest::newRow("date, day missing") << "99/99/9999;1; "
                                           << "1"
                                           << "14/  /    ";
        // Thirteen digits leave only the last slot free, so 4 becomes the final check digit.
        QTest::newRow("cnpj, last digit") << "99.999.999/9999-99;0; "
                                          << "1234567800019"
                                          << "12.345.678/0001-94";
    }
    void endThenTypeInMaskedEdit()
    {
        QFETCH(QString, classica);
        QFETCH(QString, antes);
        QFETCH(QString, depois);
        QLineEdit edit;
        aplicaMascara(&edit, translateEditMask(classica).inputMask);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClicks(&edit, antes);
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClicks(&edit, "4");
        QCOMPARE(edit.displayText(), depois);
    }
    void endInAFullMaskedEditGoesToTheEnd()
    {
        QLineEdit edit;
        aplicaMascara(&edit, translateEditMask("99/99/9999;1; ").inputMask);
        edit.setText("12/03/2024");
        // posicaoFim takes the mask, the displayed text and the blank. With no free position in
        // "12/03/2024", it returns 10, the end of the text.
        QCOMPARE(posicaoFim(edit.inputMask(), edit.displayText(), u' '), 10);
    }

    // A click past what an editor shows puts the cursor right after it; a value the program put
    // there is replaced by what is typed after it, a value the user typed is continued, and a click
    // on a preset's text edits it in place. A character the mask refuses leaves the preset.
    void clickAndTypeOverAValue_data()
    {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("preset"); // put there by the program
        QTest::addColumn<QString>("antes");  // typed from the first position before the click
        QTest::addColumn<int>("clique");     // position clicked; -1: the right end of the box
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mostrado");
        // A preset "0" is replaced by what is typed after a click past it, giving "800_".
        QTest::newRow("days preset") << "#999;1;_"
                                     << "0"
                                     << "" << -1 << "800"
                                     << "800_";
        // Digits the user typed are continued rather than replaced, so "8" and then "00" also give
        // "800_".
        QTest::newRow("days typed") << "#999;1;_"
                                    << ""
                                    << "8" << -1 << "00"
                                    << "800_";
        // x is refused by the # mask, and the preset "0" stays.
        QTest::newRow("days preset, a letter") << "#999;1;_"
                                               << "0"
                                               << "" << -1 << "x"
                                               << "0___";
        QTest::newRow("date preset, past it") << "99/99/9999;1; "
                                              << "01/12/2026"
                                              << "" << -1 << "15122026"
                                              << "15/12/2026";
        // Clicking at position 3 puts the cursor on the month, so "11" overwrites 12 and leaves
        // the rest of the preset.
        QTest::newRow("date preset, its month") << "99/99/9999;1; "
                                                << "01/12/2026"
                                                << "" << 3 << "11"
                                                << "01/11/2026";
        // "120" was typed by the user, so the click continues after it: 5 finishes the month and
        // 2024 fills the year.
        QTest::newRow("date typed in part") << "99/99/9999;1; "
                                            << ""
                                            << "120" << -1 << "52024"
                                            << "12/05/2024";
    }
    void clickAndTypeOverAValue()
    {
        QFETCH(QString, classica);
        QFETCH(QString, preset);
        QFETCH(QString, antes);
        QFETCH(int, clique);
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        QWidget janela;
        // outro takes focus after the first typing, so the later click focuses edit anew.
        QLineEdit outro(&janela), edit(&janela);
        edit.setGeometry(0, 30, 200, 24);
        aplicaMascara(&edit, translateEditMask(classica).inputMask);
        edit.setText(preset);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        if (!antes.isEmpty()) {
            QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(2, edit.height() / 2));
            QTest::keyClicks(&edit, antes);
            outro.setFocus();
        }
        QPoint ponto(edit.width() - 4, edit.height() / 2);
        if (clique >= 0) {
            int x = 0;
            // Steps x right until the character position under it reaches clique, so the click
            // lands on that position.
            while (x < edit.width() && edit.cursorPositionAt(QPoint(x, ponto.y())) < clique)
                ++x;
            ponto.setX(x);
        }
        QTest::mouseClick(&edit, Qt::LeftButton, {}, ponto);
        QTest::keyClicks(&edit, digitado);
        QCOMPARE(edit.displayText(), mostrado);
    }

    // A value the program presets (from an invoice) is held to its editor's limit, as typing is.
    void presetKeepsTheEditorsLimit()
    {
        auto ds = editQuery();
        ds->setParam("SEQ_PESSOA", 0);
        FieldBinder binder(ds.get());
        QLineEdit nome, obs;
        nome.setMaxLength(200);
        binder.bind(&nome, "NOM_PESSOA");
        binder.bind(&obs, "DES_OBS");
        ds->open();
        ds->append();
        // 50238 characters are cut to the editor's maxLength of 200, as typing would be.
        binder.preset("NOM_PESSOA", QString(50238, 'x'));
        binder.preset("DES_OBS", QString(40000, 'y')); // no limit set: the editor's own 32767
        QCOMPARE(ds->fieldByName("NOM_PESSOA").toString(), QString(200, 'x'));
        QCOMPARE(ds->fieldByName("DES_OBS").toString().size(), 32767);
        ds->post();
        // The cut value is what post stores.
        QCOMPARE(m_db->scalar("SELECT length(NOM_PESSOA) FROM PESSOA").toInt(), 200);
    }

    void binderShowsAndWritesFields()
    {
        m_db->exec("INSERT INTO PESSOA (NOM_PESSOA, NUM_CPF_CNPJ, DAT_NASCIMENTO, COD_UF, SIT_CANCELADO, DES_OBS)"
                   " VALUES ('Ana', '12345678901', '1990-05-17', 33, 'S', 'linha 1')");
        auto ds = editQuery();
        ds->setParam("SEQ_PESSOA", 1);
        FieldBinder binder(ds.get());
        QLineEdit nome, cpf, nascimento;
        QCheckBox cancelado;
        QPlainTextEdit obs;
        QComboBox uf;
        binder.bind(&nome, "NOM_PESSOA");
        binder.bind(&cpf, "NUM_CPF_CNPJ", "999.999.999-99;0; ");
        binder.bind(&nascimento, "DAT_NASCIMENTO");
        binder.bind(&cancelado, "SIT_CANCELADO");
        binder.bind(&obs, "DES_OBS");
        // The combo is filled when bound, ordered by SIG_UF, so it holds RJ and SP before the
        // dataset opens.
        binder.bindLookup(&uf, "COD_UF", {"tbUf", "SELECT COD_UF, SIG_UF FROM UF ORDER BY SIG_UF", "COD_UF", "SIG_UF"});
        QCOMPARE(uf.count(), 2);
        ds->open();
        QCOMPARE(nome.text(), QString("Ana"));
        // The mask formats the stored digits for display, and the date shows as dd/MM/yyyy.
        QCOMPARE(cpf.displayText(), QString("123.456.789-01"));
        QCOMPARE(nascimento.displayText(), QString("17/05/1990"));
        // 'S' in SIT_CANCELADO shows as a checked box. Unchecking it later stores 'N'.
        QVERIFY(cancelado.isChecked());
        QCOMPARE(obs.toPlainText(), QString("linha 1"));
        QCOMPARE(uf.currentText(), QString("RJ"));

        ds->edit();
        // setText does not emit textEdited, so the test emits it to stand in for typing.
        nome.setText("Ana Maria");
        emit nome.textEdited(nome.text()); // pending until the post
        // The CPF editor's mask has saveLiterals off, so only the digits reach the table.
        cpf.setText("98765432100");
        emit cpf.textEdited(cpf.text());
        nascimento.clear(); // emptying a date editor stores null
        emit nascimento.textEdited(nascimento.text());
        cancelado.setChecked(false);
        obs.setPlainText("outra");
        uf.setCurrentIndex(uf.findText("SP"));
        // activated is emitted as a user's pick would emit it. SP maps back to COD_UF 35 on post.
        emit uf.activated(uf.currentIndex());
        ds->post();
        QSqlQuery q =
            m_db->exec("SELECT NOM_PESSOA, NUM_CPF_CNPJ, DAT_NASCIMENTO, SIT_CANCELADO, DES_OBS, COD_UF FROM PESSOA");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Ana Maria"));
        QCOMPARE(q.value(1).toString(), QString("98765432100"));
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(3).toString(), QString("N"));
        QCOMPARE(q.value(4).toString(), QString("outra"));
        QCOMPARE(q.value(5).toInt(), 35);

        // A date that is not one is refused, never dropped, and stays pending until mended; a value
        // set in code shows in its editor.
        ds->edit();
        // 31/02/2024 is not a real date and 31/12/27 has a two-digit year, so commit must throw
        // for both.
        for (const char *errada : {"31/02/2024", "31/12/27"}) {
            nascimento.setText(errada);
            emit nascimento.textEdited(nascimento.text());
            emit nascimento.editingFinished(); // leaving the editor says nothing yet
            QVERIFY_THROWS_EXCEPTION(Error, binder.commit());
            // The field keeps the NULL stored earlier instead of taking the bad text.
            QVERIFY(ds->fieldByName("DAT_NASCIMENTO").isNull());
        }
        // No textEdited follows this setText, yet commit still picks up the corrected text from
        // the editor that is still pending.
        nascimento.setText("31/12/2027");
        binder.commit();
        QCOMPARE(ds->fieldByName("DAT_NASCIMENTO").toDate(), QDate(2027, 12, 31));
        ds->setFieldValue("DAT_NASCIMENTO", QDate(2001, 1, 2));
        // A value set in code shows in its bound editor at once.
        QCOMPARE(nascimento.displayText(), QString("02/01/2001"));
        // clearValue nulls the field and leaves the combo with no selection.
        binder.clearValue(&uf);
        QVERIFY(ds->fieldByName("COD_UF").isNull());
        QCOMPARE(uf.currentIndex(), -1);
        ds->cancel();
        // cancel restores the posted COD_UF 35, and the combo shows SP again.
        QCOMPARE(uf.currentText(), QString("SP"));
    }
};

QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
