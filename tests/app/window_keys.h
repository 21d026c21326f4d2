#pragma once
// The keys that end the main window: Return and Enter keep it open wherever
// they are pressed, Esc closes it as cancelled.

#include "app/quorvane_dlg.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <initializer_list>

// Sends Return and Enter to each target in turn, then Esc to the window.
inline void ExpectOnlyEscapeEndsTheWindow(CQuorvaneDlg& dlg, std::initializer_list<QWidget*> enterTargets) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    for (QWidget* target : enterTargets) QApplication::sendEvent(target, &press);
    EXPECT_TRUE(dlg.isVisible()) << "Enter must not close the window";
  }
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dlg, &escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}
