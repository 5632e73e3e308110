// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the grid's test classes in one application, in the UTF-8 character set.
#include <QApplication>
#include <QtTest>
#include <memory>

#include "CharacterSet.h"
#include "ProcessCharacterSet.h"

QObject* MakeEditorTextTest();
QObject* MakeGridKeysTest();
QObject* MakeGridEditingTest();
QObject* MakeGridMouseTest();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mutatesto::SetProcessCharacterSet(mutatesto::CharacterSet::Utf8());
  int failed = 0;
  for (auto* make :
       {MakeEditorTextTest, MakeGridKeysTest, MakeGridEditingTest, MakeGridMouseTest}) {
    const std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
