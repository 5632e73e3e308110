/*
 * Generates a main function that runs a class without test slots.
 */
#include <QtTest>
class TStringGridTest : public QObject { Q_OBJECT };
QTEST_MAIN(TStringGridTest)
#include "TStringGridTest.moc"
