// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>

class QLabel;
class QWidget;

namespace kelvaro::ui {

// What a screen reader reads of the windows, beyond what Qt gives every widget:
//   - a control named by its caption reads the caption without its colon, and the caption is its
//     label, so that a reader also finds the relation between the two;
//   - a drop-down list reads its name, and the item it shows as its value (Qt names every list
//     on Linux by that item and ignores the name it was given);
//   - a track bar with a read-out (TrackBar::SetReadOut) reads the quantity of its position in
//     its unit as its value, also as a number, and a reader that sets a value moves the bar to
//     the nearest position as the user would;
//   - a link label is a link that a reader can press;
//   - a plain widget made a window of dialog or tool type is a dialog (Qt would say "filler").
//
// A widget's interface is made at the first query about it and kept: install the interfaces once,
// after the QApplication exists and before the first window is made.
void InstallAccessibleInterfaces();

// Names the control by the first caption and makes each caption its label; the captions shown
// stay as they are.
void NameByCaptions(QWidget* control, std::initializer_list<QLabel*> captions);

} // namespace kelvaro::ui
