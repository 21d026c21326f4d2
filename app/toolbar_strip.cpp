/*
 * Divides the width of a toolbar between its lists and labels. A resize of the strip fits at once,
 * while changes in a list's entries queue a single later fit. Each fit measures what the other
 * items use, may set aside a reserve, shares out the rest and fixes the widths of slots and
 * controls. Labels cut short this way draw an ellipsis and offer their whole text as a tool tip.
 */
#include "app/toolbar_strip.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>
#include <cstdint>

namespace {

// Widths between each claim's minimum and wanted width that add up to room,
// taking from each in proportion to what it can give up.
std::vector<int> ShrinkToRoom(int room, const std::vector<StripClaim>& claims) {
  std::vector<int> widths;
  int64_t wanted = 0, slack = 0;
  for (const StripClaim& c : claims) {
    wanted += c.Wanted;
    slack += std::max(0, c.Wanted - c.Minimum);
    widths.push_back(c.Wanted);
  }
  const int64_t excess = wanted - room;
  if (excess <= 0) return widths;
  // Even the minimums may not fit here; the widths then add up to more than room. A claim that
  // wants less than its minimum keeps what it wants.
  if (excess >= slack) {
    for (size_t i = 0; i < claims.size(); ++i) widths[i] = std::min(claims[i].Wanted, claims[i].Minimum);
    return widths;
  }
  int64_t taken = 0;
  for (size_t i = 0; i < claims.size(); ++i) {
    // Slack exceeds excess here, so it is not zero. Wanted 200 and 100 with minimums 100 and 50 in
    // a room of 250: excess 50, slack 150, cuts 33 and 16. The loop below takes the missing pixel
    // from the first, giving 166 and 84.
    const int64_t cut = excess * std::max(0, claims[i].Wanted - claims[i].Minimum) / slack;
    widths[i] -= static_cast<int>(cut);
    taken += cut;
  }
  // What rounding left over comes off one pixel at a time, first to last.
  for (size_t i = 0; taken < excess; i = (i + 1) % claims.size()) {
    if (widths[i] > claims[i].Minimum) {
      --widths[i];
      ++taken;
    }
  }
  return widths;
}

int Sum(const std::vector<StripClaim>& claims, int StripClaim::*member) {
  int total = 0;
  for (const StripClaim& c : claims) total += c.*member;
  return total;
}

}  // namespace

StripWidths ShareStripRoom(int room, const std::vector<StripClaim>& lists, const std::vector<StripClaim>& labels) {
  const int listsWanted = Sum(lists, &StripClaim::Wanted);
  const int labelsMinimum = Sum(labels, &StripClaim::Minimum);
  StripWidths widths;
  // Lists come first as long as the labels keep their minimums. With lists wanting 600 and label
  // minimums of 300, a room of 1000 leaves the labels 400; a room of 800 holds them at 300 and
  // shrinks the lists to 500.
  if (room - listsWanted >= labelsMinimum) {
    widths.Lists = ShrinkToRoom(listsWanted, lists);
    widths.Labels = ShrinkToRoom(room - listsWanted, labels);
  } else {
    widths.Labels = ShrinkToRoom(labelsMinimum, labels);
    widths.Lists = ShrinkToRoom(room - labelsMinimum, lists);
  }
  return widths;
}

CStripLabel::CStripLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

QString CStripLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool CStripLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (IsElided()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
      // An unshortened label closes any open tip and leaves the event unaccepted. QLabel's own
      // handling is bypassed in both cases, so a tip set with setToolTip does not appear.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QLabel::event(event);
}

// Only the drawing is shortened; text() stays whole for the tip.
void CStripLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

CStripLayout::CStripLayout(QToolBar* strip) : QObject(strip), Strip(strip) { Strip->installEventFilter(this); }

void CStripLayout::AddList(QWidget* slot, QComboBox* list) {
  Lists.push_back(Entry{slot, list, 0});
  // The size hint then follows the longest entry.
  list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The connections belong to the model the list has now, so a model set later would not trigger
  // fits.
  QAbstractItemModel* model = list->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { FitLater(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FitLater(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { FitLater(); });
  connect(model, &QAbstractItemModel::dataChanged, this, [this] { FitLater(); });
  connect(list, &QComboBox::currentIndexChanged, list, [list] { list->setToolTip(list->currentText()); });
  UpdateListTips(*list);
}

void CStripLayout::AddLabel(QWidget* slot, QLabel* label, int nominalWidth) {
  Labels.push_back(Entry{slot, label, nominalWidth});
}

int CStripLayout::WantedListWidth(const QComboBox& list) {
  return std::clamp(list.sizeHint().width(), kListWidth, kMaxListWidth);
}

void CStripLayout::UpdateListTips(QComboBox& list) {
  for (int i = 0; i < list.count(); ++i) {
    const QString text = list.itemText(i);
    // Writing a tip emits dataChanged, which queues another fit. Skipping equal texts ends that
    // cycle on the second pass.
    if (list.itemData(i, Qt::ToolTipRole).toString() != text) list.setItemData(i, text, Qt::ToolTipRole);
  }
  list.setToolTip(list.currentText());
}

void CStripLayout::FitLater() {
  // Filling a list with 50 rows thus queues one fit, not 50. A direct Fit in between clears the
  // flag, and the queued call then does nothing.
  if (FitPending) return;
  FitPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (FitPending) Fit();
      },
      Qt::QueuedConnection);
}

void CStripLayout::Fit() {
  FitPending = false;
  std::vector<StripClaim> lists, labels;
  int controls = 0;
  for (const Entry& e : Lists) {
    auto* list = static_cast<QComboBox*>(e.Control);
    UpdateListTips(*list);
    lists.push_back(StripClaim{WantedListWidth(*list), kMinListWidth});
    controls += e.Slot->width();
  }
  for (const Entry& e : Labels) {
    labels.push_back(StripClaim{e.Nominal, kMinLabelWidth});
    controls += e.Slot->width();
  }
  // Everything else on the strip (buttons, separators, spacing, margins)
  // keeps its width.
  const int others = Strip->sizeHint().width() - controls;
  int room = Strip->width() - others;
  int minimums = 0;
  for (const StripClaim& c : lists) minimums += std::min(c.Wanted, c.Minimum);
  for (const StripClaim& c : labels) minimums += std::min(c.Wanted, c.Minimum);
  // The reserve is granted whole or not at all, and only if the claims can still have their
  // minimums.
  const bool reserved = Reserve > 0 && room - Reserve >= minimums;
  if (reserved) room -= Reserve;
  const StripWidths widths = ShareStripRoom(room, lists, labels);
  auto apply = [](const Entry& e, int width) {
    if (e.Slot->width() != width) e.Slot->setFixedWidth(width);
    if (e.Control->width() != width) e.Control->setFixedWidth(width);
  };
  for (size_t i = 0; i < Lists.size(); ++i) apply(Lists[i], widths.Lists[i]);
  for (size_t i = 0; i < Labels.size(); ++i) apply(Labels[i], widths.Labels[i]);
  if (QLayout* layout = Strip->layout()) {
    // Places the items now instead of waiting for a posted layout request.
    layout->invalidate();
    layout->activate();
  }
  // Reported after every fit, changed or not. The callback must not call SetReserve, which would
  // fit and report again.
  if (ReserveShown) ReserveShown(reserved);
}

void CStripLayout::SetReserve(int width, std::function<void(bool kept)> shown) {
  Reserve = std::max(0, width);
  ReserveShown = std::move(shown);
  Fit();
}

bool CStripLayout::eventFilter(QObject* watched, QEvent* event) {
  // The strip already has its new width here, and the event still goes on to it.
  if (watched == Strip && event->type() == QEvent::Resize) Fit();
  return QObject::eventFilter(watched, event);
}
