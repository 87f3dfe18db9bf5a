#pragma once

#include <QLineEdit>
#include <QTest>

// Clears an editor and types `texto` into it from its first position, as a user who cleared it
// would: a masked editor takes the digits through its mask.
inline void digitaNoInicio(QLineEdit *campo, const QString &texto)
{
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    campo->home(false);
    QTest::keyClicks(campo, texto);
}

// What a user may type into a movement window's quantity editor, what the editor keeps of it (digits
// only, at most six) and the quantity saved (0: the save is refused). The rows of every movement
// window's typing test.
inline void linhasDeDigitacao()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<int>("guardada");
    QTest::newRow("-5") << "-5" << "5" << 5;
    QTest::newRow("0") << "0" << "0" << 0;
    QTest::newRow("9e9") << "9e9" << "99" << 99;
    QTest::newRow("2.6") << "2.6" << "26" << 26;
    QTest::newRow("1000000") << "1000000" << "100000" << 100000;
    QTest::newRow("12") << "12" << "12" << 12;
    QTest::newRow("abc") << "abc" << "" << 0;
}
