// The main window as a user meets it: its toolbar, the background loading and
// the first picture, tool modes, switches, resizing and keys.
#include "tests/app/main_window_fixture.h"
#include "tests/app/tool_tip_rows.h"
#include "tests/app/window_keys.h"
#include "tests/support/hang_guard.h"

#include "app/toolbar_strip.h"
#include "tools/mapset/writer/gps_file_writer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

// The action list is compared position by position with the table, so an item inserted anywhere
// shifts all later ones and fails here. No settings file is written by this test, and buttons 1003
// to 1008 are therefore expected in the strip but hidden and disabled.
TEST_F(MainWindowTest, ToolbarHoldsItsItemsInOrder) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  // Wide enough for the whole strip, as a maximised window on a desktop is.
  dlg->setWindowState(Qt::WindowNoState);
  dlg->resize(1920, 400);
  QApplication::processEvents();
  // A strip narrower than its size hint shrinks the labels, and the nominal widths in the table
  // would no longer hold.
  ASSERT_GE(dlg->Toolbar->width(), dlg->Toolbar->sizeHint().width());
  // The width counts for kind 'w' only; the other kinds carry 0 there, and the id of a separator
  // is not compared.
  struct Item {
    char kind;  // s separator, b button, w slot with a control
    int id;
    int width;
  };
  const Item expected[] = {
      {'s', 0, 0},    {'b', 1000, 0},   {'b', 1001, 0}, {'b', 1002, 0},   {'s', 0, 0},    {'b', 1003, 0},
      {'s', 0, 0},    {'b', 1004, 0},   {'b', 1005, 0}, {'b', 1006, 0},   {'b', 1007, 0}, {'s', 0, 0},
      {'b', 1008, 0}, {'s', 0, 0},      {'b', 1009, 0}, {'b', 1010, 0},   {'s', 0, 0},    {'b', 1011, 0},
      {'s', 0, 0},    {'b', 1012, 0},   {'s', 0, 0},    {'b', 32772, 0},  {'s', 0, 0},    {'b', 1013, 0},
      {'s', 0, 0},    {'b', 1014, 0},   {'s', 0, 0},    {'w', 1200, 150}, {'s', 0, 0},    {'w', 1206, 150},
      {'s', 0, 0},    {'w', 1201, 150}, {'s', 0, 0},    {'w', 1202, 350}, {'s', 0, 0},    {'w', 1203, 250},
      {'s', 0, 0},    {'w', 1207, 250}, {'s', 0, 0},
  };
  const QList<QAction*> actions = dlg->Toolbar->actions();
  // Both lists are indexed up to 38 below, so a shorter action list has to stop the test here.
  ASSERT_EQ(actions.size(), 39);
  for (int i = 0; i < 39; ++i) {
    const Item& want = expected[i];
    QAction* action = actions[i];
    QWidget* widget = dlg->Toolbar->widgetForAction(action);
    SCOPED_TRACE(i);
    switch (want.kind) {
      case 's': EXPECT_TRUE(action->isSeparator()); break;
      case 'b': {
        ASSERT_FALSE(action->isSeparator());
        EXPECT_EQ(action->data().toInt(), want.id);
        ASSERT_NE(qobject_cast<QToolButton*>(widget), nullptr);
        // The hidden block is 1003 to 1008: 1002 and 1009 at its borders are shown, and so is
        // 32772, which lies above the range.
        const bool shown = want.id < 1003 || want.id > 1008;
        EXPECT_EQ(action->isVisible(), shown);
        EXPECT_EQ(action->isEnabled(), shown);
        // The size is checked for shown buttons alone, since the layout gives a hidden one no
        // place.
        if (shown) {
          EXPECT_EQ(widget->size(), QSize(23, 22));
        }
        const QIcon icon = action->icon();
        EXPECT_NE(icon.pixmap(16, 15, QIcon::Normal).toImage(), icon.pixmap(16, 15, QIcon::Active).toImage())
            << "hot image";
        break;
      }
      case 'w':
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(action->data().toInt(), want.id);
        EXPECT_EQ(widget->width(), want.width);
        break;
    }
  }

  // The controls sit at the top-left of their slots.
  const std::pair<QWidget*, int> controls[] = {{dlg->DayCombo, 27},   {dlg->SpanCombo, 29},    {dlg->DriverCombo, 31},
                                               {dlg->StatusText, 33}, {dlg->PositionText, 35}, {dlg->MapInfoText, 37}};
  // The number beside each control is its slot's index in the table above: 27 is the slot with id
  // 1200, 29 the one with 1206, and so on in steps of two over the separators.
  for (const auto& [control, item] : controls) {
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), dlg->Toolbar->widgetForAction(actions[item]));
    EXPECT_EQ(control->pos(), QPoint(0, 0));
    EXPECT_TRUE(control->isVisible());
  }
  EXPECT_EQ(dlg->DayCombo->width(), 150);
  EXPECT_EQ(dlg->StatusText->size(), QSize(350, 22));
  EXPECT_EQ(dlg->StatusText->text(), QStringLiteral("Bereit."));
  // The fixture writes a layer and bounds but no information file, hence the text for a file that
  // was not found.
  EXPECT_EQ(dlg->MapInfoText->text(), QStringLiteral("Karteninfo konnte nicht gefunden werden"));
  const QStringList spans = {"1 Tag", "2 Tage", "1 Woche", "2 Wochen"};
  ASSERT_EQ(dlg->SpanCombo->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg->SpanCombo->itemText(i), spans[i]);

  // The buttons carry the tips of the text look-up.
  for (const ToolTipRow& row : kToolTipRows) {
    // Rows with an empty text are passed over before the button is looked up, because the look-up
    // must succeed for every row that gets that far.
    if (row.text.isEmpty()) continue;
    ASSERT_NE(dlg->ButtonAction(row.id), nullptr) << row.id;
    EXPECT_EQ(dlg->ButtonAction(row.id)->toolTip(), row.text) << row.id;
  }

  // Three groups: switches that start on, switches and tool modes that start off, and plain
  // commands that hold no state at all.
  for (int id : {1000, 1001, 1002}) EXPECT_TRUE(dlg->ButtonAction(id)->isChecked()) << id;
  for (int id : {1003, 1004, 1005, 1006, 1007, 1011, 32772}) EXPECT_FALSE(dlg->ButtonAction(id)->isChecked()) << id;
  for (int id : {1009, 1010, 1012, 1013, 1014}) EXPECT_FALSE(dlg->ButtonAction(id)->isCheckable()) << id;
  // Elements 1 and 3 are the top and bottom edges; the engine has to know the same strip height
  // that the widget really has, or the map would start at the wrong row.
  EXPECT_EQ(dlg->Engine.ToolbarRect[3] - dlg->Engine.ToolbarRect[1], dlg->Toolbar->height());
}

// Start() returns before the event loop has been pumped, so the first checks see the window in its
// loading state. PumpUntil then lets the loader's closing step run, and everything after it
// describes the finished window.
TEST_F(MainWindowTest, LoadsInTheBackgroundThenShowsTheFittedMap) {
  auto dlg = Start();
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(dlg->InputEnabled());
  EXPECT_FALSE(dlg->Toolbar->isEnabled());
  EXPECT_TRUE(dlg->isEnabled()) << "Esc and the close box must work while loading";

  // Input during loading does not reach the engine: nothing here may touch the view.
  Wheel(*dlg, *dlg, QPoint(100, 200), 120);
  Drag(*dlg, QPoint(100, 200), QPoint(300, 250));
  EXPECT_EQ(dlg->Pressed, 0);

  // InputEnabled() turning true marks the end of loading; the loader flags, progress counters and
  // lists are settled only from here on.
  ASSERT_TRUE(PumpUntil([&] { return dlg->InputEnabled(); }));
  EXPECT_EQ(dlg->LoaderStart.Running.load(), 0);
  EXPECT_EQ(dlg->Engine.Loading.load(), 0);
  EXPECT_EQ(dlg->Engine.ProgressDone2.load(), dlg->Engine.ProgressTotal2.load());
  EXPECT_TRUE(dlg->Toolbar->isEnabled());
  // Worked out: the latitudes of the bounds run from -400000 to 400000, a span of 800000, and a
  // fifth of it, 160000, on each side gives ±560000. The longitudes span 1600000, so 320000 on
  // each side gives ±1120000.
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);
  EXPECT_EQ(dlg->Engine.BoundsKnown, 1);
  EXPECT_EQ(dlg->SpanCombo->currentIndex(), 0);
  EXPECT_EQ(dlg->LastDaySel, 0);
  EXPECT_EQ(dlg->DayCombo->count(), 0) << "no GPS file: the day list stays empty";
  EXPECT_TRUE(dlg->DayCombo->updatesEnabled());
  EXPECT_EQ(dlg->focusWidget(), dlg->DayCombo);
  EXPECT_EQ(dlg->StatusText->text(), QStringLiteral("Bereit."));

  // The picture: margins above and below the 2:1 area, the motorway across its middle.
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const int y0 = dlg->Toolbar->height();
  const FittedArea fit = FitDrawArea(dlg->width(), dlg->height() - y0);
  ASSERT_GT(fit.Height, 100);
  EXPECT_EQ(fit.Width, static_cast<int>(dlg->Engine.AreaWidth));
  // Which margins exist depends on the shape of the window, so each is sampled, halfway into it,
  // only if it is there.
  if (fit.Y > 0) {
    EXPECT_EQ(shot.pixel(dlg->width() / 2, y0 + fit.Y / 2), kMargin);
  }
  if (fit.X > 0) {
    EXPECT_EQ(shot.pixel(fit.X / 2, dlg->height() / 2), kMargin);
  }
  const QPoint middle = AreaCentre(*dlg);
  bool road = false;
  // The equator is the middle of the fitted view. Nine rows are searched because rounding and the
  // width of the line decide which of them has the pure road colour.
  for (int dy = -4; dy <= 4; ++dy) road = road || shot.pixel(middle.x(), middle.y() + dy) == kMotorway;
  EXPECT_TRUE(road);
  // A quarter of the height up is latitude 280000, still inside the bounds but off the road: it
  // must show the map's ground, neither the road nor the fill used while loading.
  EXPECT_NE(shot.pixel(middle.x(), middle.y() - fit.Height / 4), kMotorway);
  EXPECT_NE(shot.pixel(middle.x(), middle.y() - fit.Height / 4), kLoadingFill);
}

// Destroying the window has to end the loader without help from the event loop. A destructor that
// waited for a step still queued for the window would block forever, which the guard turns into a
// failure. Three rounds give the loader's timing some variation.
TEST_F(MainWindowTest, ClosingWhileTheLoaderRunsEndsTheLoaderToo) {
  for (int i = 0; i < 3; ++i) {
    auto dlg = Start();
    ASSERT_TRUE(dlg);
    // No event is processed: the loader's step for the window can never run.
    const HangGuard guard(std::chrono::seconds(60), "closing the window while its loader runs");
    // The guard is declared after the window and would be gone before an implicit destruction, so
    // the window is destroyed explicitly while the guard still watches.
    dlg.reset();
  }
}

// The rows run one after another on the same window, each starting from the mode the row before
// left on. The commands go straight to OnCommand because the buttons 1003 to 1007 are disabled
// here, and a disabled action does not trigger.
TEST_F(MainWindowTest, AtMostOneToolModeIsOn) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  const std::pair<int, int32_t CQuorvaneDlg::*> modes[] = {
      {1003, &CQuorvaneDlg::ModeRoutePoint},     {1004, &CQuorvaneDlg::ModeAddLocation},
      {1005, &CQuorvaneDlg::ModeMoveLocation},   {1006, &CQuorvaneDlg::ModeLocationToRoute},
      {1007, &CQuorvaneDlg::ModeDeleteLocation}, {1011, &CQuorvaneDlg::ModeZoomBox},
  };
  struct Row {
    int command;
    int expectedOn;  // command id of the mode that is on afterwards, 0 for none
  };
  // A different command moves the mode over, the same command again switches it off: 1005 after
  // 1011 leaves only 1005 on, the second 1005 leaves none. Both ways are covered for 1011 too,
  // which is then switched on once more from the empty state.
  const Row rows[] = {
      {1004, 1004}, {1011, 1011}, {1005, 1005}, {1005, 0}, {1003, 1003},
      {1007, 1007}, {1006, 1006}, {1011, 1011}, {1011, 0}, {1011, 1011},
  };
  for (const Row& row : rows) {
    // Set by hand so that the 0 expected below must come from the command itself and not from an
    // earlier drawing.
    dlg->Engine.Dirty = 1;
    dlg->OnCommand(row.command);
    EXPECT_EQ(dlg->Engine.Dirty, 0);
    // Every mode is checked after each command, together with its button, so a mode left on by
    // mistake or a button out of step shows at once.
    for (const auto& [id, member] : modes) {
      const bool on = id == row.expectedOn;
      EXPECT_EQ((*dlg).*member, on ? 1 : 0) << "after " << row.command << ", mode " << id;
      EXPECT_EQ(dlg->ButtonAction(id)->isChecked(), on) << "after " << row.command << ", button " << id;
    }
  }
}

// MapDrawings grows when the map picture is drawn and stays the same when the cached one is
// reused. The GPS layer lies over that picture, so its three switches must leave the counter
// alone, whereas the names belong to the picture and must move it.
TEST_F(MainWindowTest, GpsSwitchesReuseTheMapAndTheNamesSwitchRedrawsIt) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  struct Row {
    int command;
    int32_t CQuorvaneDlg::*member;
    int32_t CVUVErir::*engineCopy;
  };
  const Row rows[] = {{1000, &CQuorvaneDlg::ShowPoints, &CVUVErir::ShowPoints},
                      {1001, &CQuorvaneDlg::ShowLines, &CVUVErir::ShowLines},
                      {1002, &CQuorvaneDlg::ShowNumbers, &CVUVErir::ShowNumbers}};
  for (const Row& row : rows) {
    // With no cached picture the switch would have to draw the map, and the comparison of the
    // counter would prove nothing.
    ASSERT_NE(dlg->Engine.CachedImage, nullptr);
    const uint64_t drawings = dlg->Engine.MapDrawings;
    dlg->OnCommand(row.command);
    EXPECT_EQ((*dlg).*row.member, 0);
    EXPECT_EQ(dlg->Engine.*row.engineCopy, 0);
    EXPECT_FALSE(dlg->ButtonAction(row.command)->isChecked());
    EXPECT_EQ(dlg->Engine.MapDrawings, drawings) << "the map picture is reused";
    // Switching back goes through the button's action, which covers the second way to the command
    // and restores the state for the next row.
    dlg->ButtonAction(row.command)->trigger();
    EXPECT_EQ((*dlg).*row.member, 1);
    EXPECT_TRUE(dlg->ButtonAction(row.command)->isChecked());
  }

  const uint64_t drawings = dlg->Engine.MapDrawings;
  dlg->ButtonAction(32772)->trigger();
  EXPECT_EQ(dlg->Engine.ShowOriginalNames, 1);
  EXPECT_TRUE(dlg->ButtonAction(32772)->isChecked());
  EXPECT_NE(dlg->Engine.MapDrawings, drawings) << "the map is drawn anew";

  // Without a GPS file the fit does nothing.
  const COSMRect64 before = dlg->Engine.ViewRect;
  dlg->ButtonAction(1012)->trigger();
  EXPECT_EQ(dlg->Engine.ViewRect, before);
}

TEST_F(MainWindowTest, UnchangedResizeDoesNotRepaint) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  // Paints still pending from opening are delivered before the counter is installed, so they
  // cannot be mistaken for an effect of the resize.
  QApplication::processEvents();
  PaintCounter paints;
  dlg->installEventFilter(&paints);
  const QSize size = dlg->size();
  EXPECT_EQ(QSize(dlg->LastWidth, dlg->LastHeight), size);

  // Sent directly, the event reaches the handler although the widget keeps its real size. The
  // handler compares with LastWidth and LastHeight and has to ignore an equal size.
  QResizeEvent same(size, size);
  QApplication::sendEvent(dlg.get(), &same);
  QApplication::processEvents();
  EXPECT_EQ(paints.Count, 0);
  EXPECT_EQ(dlg->Engine.Dirty, 0);

  const QSize other = size - QSize(10, 10);
  QResizeEvent changed(other, size);
  QApplication::sendEvent(dlg.get(), &changed);
  // Dirty is set inside the handler, before any paint runs; the repaint itself comes later through
  // the event loop and is therefore waited for.
  EXPECT_EQ(dlg->Engine.Dirty, 1);
  EXPECT_EQ(QSize(dlg->LastWidth, dlg->LastHeight), other);
  ASSERT_TRUE(PumpUntil([&] { return paints.Count > 0; }, 5000));
  dlg->removeEventFilter(&paints);
}

TEST_F(MainWindowTest, EnterKeepsTheWindowAndEscapeEndsIt) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  ExpectOnlyEscapeEndsTheWindow(*dlg, {dlg->DayCombo, dlg.get()});
}

namespace {

// The tool tip a widget shows when the pointer rests on it; empty for none.
QString ToolTipShownBy(QWidget& widget) {
  // A help event sent directly needs neither a real pointer nor the hover delay.
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), widget.mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(&widget, &help);
  // Ignored all the way up: no tip (a tip shown before fades out only later).
  return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

// One window goes through all widths in turn, so the labels must shrink and also grow back: 1920
// appears again after the narrow rows, and its nominal widths must return.
TEST_F(MainWindowTest, StripSpansTheWindowAndShowsEveryControlAtEveryWidth) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->setWindowState(Qt::WindowNoState);
  const QString status = QStringLiteral("Strecke Original: 188469.00 km");
  dlg->StatusText->setText(status);
  // Found by the name Qt gives its extension button; it may be missing, hence the null check
  // below.
  const QWidget* overflow = dlg->Toolbar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
  struct Row {
    int width;
    bool whole;  // every label at its full width
  };
  // Narrow, wide and back, as a user drags the window's edge.
  const Row rows[] = {{1920, true}, {1280, false}, {1000, false}, {900, false},
                      {700, false}, {1280, false}, {1920, true},  {1000, false}};
  for (const Row& row : rows) {
    dlg->resize(row.width, 700);
    QApplication::processEvents();
    SCOPED_TRACE(row.width);
    // The other checks depend on the window really having taken the requested width.
    ASSERT_EQ(dlg->width(), row.width);
    EXPECT_EQ(dlg->Toolbar->width(), row.width);
    if (overflow != nullptr) {
      EXPECT_FALSE(overflow->isVisible()) << "no control behind the overflow button";
    }
    const std::pair<QWidget*, int> controls[] = {{dlg->DayCombo, 150},     {dlg->SpanCombo, 150},
                                                 {dlg->DriverCombo, 150},  {dlg->StatusText, 350},
                                                 {dlg->PositionText, 250}, {dlg->MapInfoText, 250}};
    // Holds the right edge of the control before. QRect::right() is inclusive: a control at 0 with
    // width 150 ends at 149.
    int right = 0;
    for (const auto& [control, nominal] : controls) {
      EXPECT_TRUE(control->isVisible());
      EXPECT_TRUE(control->parentWidget()->isVisible()) << "its slot";
      EXPECT_EQ(control->parentWidget()->width(), control->width());
      const QRect onStrip(control->mapTo(dlg->Toolbar, QPoint(0, 0)), control->size());
      EXPECT_GE(onStrip.left(), right) << "in order, side by side";
      right = onStrip.right();
      EXPECT_LE(onStrip.right(), dlg->Toolbar->width());
      EXPECT_GE(control->width(), CStripLayout::kMinLabelWidth);
      if (row.whole) {
        EXPECT_EQ(control->width(), nominal);
      }
    }
    // text() keeps the whole status at any width, while ShownText() is what fits; only the latter
    // may change with the strip.
    auto* label = static_cast<CStripLabel*>(dlg->StatusText);
    EXPECT_EQ(label->text(), status);
    if (row.whole) {
      EXPECT_FALSE(label->IsElided());
      EXPECT_EQ(ToolTipShownBy(*label), QString());
    } else {
      // Cut with an ellipsis, and the whole text in the tool tip.
      EXPECT_TRUE(label->ShownText().endsWith(QChar(0x2026))) << label->ShownText().toStdString();
      // With the ellipsis cut off, what is left must be the beginning of the status.
      EXPECT_TRUE(status.startsWith(label->ShownText().chopped(1)));
      EXPECT_EQ(ToolTipShownBy(*label), status);
    }
  }
}

TEST_F(MainWindowTest, ListsAreAsWideAsTheirLongestEntry) {
  // A day without a driver: the driver list holds "Unbekannter Fahrer".
  const std::string path = dir / "Tour.xml";
  mapset::WriteGpsFile(path,
                       {{100000, 300000, 0, "05.03.2024 12:00:00", "", 0xFF2060C0, 20450},
                        {0, 0, 0, "05.03.2024 11:30:00", "", 0xFF2060C0, 20435}},
                       {});
  // Built here and not by Start(), which passes an empty command line; the path is quoted as an
  // argument. The instance path needs a name that Start() does not hand out.
  auto dlg = std::make_unique<CQuorvaneDlg>("\"" + path + "\"");
  dlg->InstancePath = dir / "programm-liste";
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->show();
  ASSERT_TRUE(PumpUntil([&] { return dlg->InputEnabled(); }));
  QApplication::processEvents();
  for (int width : {1920, 1280, 1000}) {
    dlg->setWindowState(Qt::WindowNoState);
    dlg->resize(width, 700);
    QApplication::processEvents();
    for (QComboBox* list : {dlg->DayCombo, dlg->DriverCombo, dlg->SpanCombo}) {
      ASSERT_GT(list->count(), 0);
      SCOPED_TRACE(::testing::Message() << width << " " << list->itemText(list->count() - 1).toStdString());
      int longest = 0;
      for (int i = 0; i < list->count(); ++i) {
        // Measured in the list's own font, because the width in pixels is what has to fit.
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        EXPECT_EQ(list->itemData(i, Qt::ToolTipRole).toString(), list->itemText(i));
      }
      QStyleOptionComboBox option;
      option.initFrom(list);
      option.frame = true;
      // The style tells how much room the frame and the arrow leave for the text; comparing with
      // the full width of the list would accept entries that are cut off.
      const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                        list);
      EXPECT_GE(field.width(), longest) << "the whole entry fits";
      EXPECT_GE(list->width(), 150);
      // The growth has limits on both sides: 150 is the least width even for short entries, and
      // kMaxListWidth is the most a list may take from the strip.
      EXPECT_LE(list->width(), CStripLayout::kMaxListWidth);
      EXPECT_EQ(list->toolTip(), list->currentText());
    }
  }
  bool unknown = false;
  for (int i = 0; i < dlg->DriverCombo->count(); ++i)
    unknown = unknown || dlg->DriverCombo->itemText(i) == "Unbekannter Fahrer";
  EXPECT_TRUE(unknown);
  dlg->DriverCombo->setCurrentIndex(dlg->DriverCombo->count() - 1);
  EXPECT_EQ(dlg->DriverCombo->toolTip(), dlg->DriverCombo->currentText());
}
