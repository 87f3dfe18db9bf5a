#pragma once

#include <QTest>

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
