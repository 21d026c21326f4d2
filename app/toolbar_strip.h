#pragma once
// Widths of the controls embedded in the toolbar strip. The strip follows the
// window's width; its lists are as wide as their longest entry (within
// limits) and its three labels share the room that is left, so that no
// control ever ends up behind the strip's overflow button.

#include <QLabel>
#include <QObject>

#include <functional>
#include <vector>

class QComboBox;
class QToolBar;

// A label of the strip: a text that does not fit ends in an ellipsis, and the
// tool tip then shows the whole text.
class CStripLabel : public QLabel {
public:
  CStripLabel(const QString& text, QWidget* parent);

  // The text as drawn: the whole text, or as much of it as fits and "…".
  QString ShownText() const;
  bool IsElided() const { return ShownText() != text(); }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// One control's claim on the strip [px].
struct StripClaim {
  int Wanted = 0;
  int Minimum = 0;
};

// Widths for `lists` and `labels` within `room` pixels. Everything gets its
// wanted width while the room allows; then the labels shrink toward their
// minimum, then the lists; each group in proportion to what it can give up.
// Below the sum of all minimums every control keeps its minimum.
struct StripWidths {
  std::vector<int> Lists;
  std::vector<int> Labels;
};
StripWidths ShareStripRoom(int room, const std::vector<StripClaim>& lists, const std::vector<StripClaim>& labels);

class CStripLayout : public QObject {
public:
  static constexpr int kListWidth = 150;     // a list's usual width [px]
  static constexpr int kMaxListWidth = 280;  // no entry widens a list beyond this [px]
  static constexpr int kMinListWidth = 64;   // [px]
  static constexpr int kMinLabelWidth = 32;  // room for a letter or two and the ellipsis [px]

  explicit CStripLayout(QToolBar* strip);

  // Controls in the order they stand on the strip; each sits at the top-left
  // corner of its slot, which takes the control's width.
  void AddList(QWidget* slot, QComboBox* list);
  void AddLabel(QWidget* slot, QLabel* label, int nominalWidth);

  // Sets every slot and control to its width for the strip's present width,
  // and lays the strip out again.
  void Fit();

  // Keeps `width` px free at the strip's right end for a bar laid over it,
  // as long as every control still gets its minimum width beside it; shown
  // is told after each fit whether the room was kept.
  void SetReserve(int width, std::function<void(bool kept)> shown);

  // Width a list asks for: its longest entry, at least kListWidth and at
  // most kMaxListWidth [px].
  static int WantedListWidth(const QComboBox& list);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Entry {
    QWidget* Slot = nullptr;
    QWidget* Control = nullptr;
    int Nominal = 0;  // labels only [px]
  };

  // List contents change in bursts (a whole list is filled at once): one fit
  // after the burst is enough.
  void FitLater();
  // Each entry's whole text as its tool tip, and the shown entry's as the list's.
  static void UpdateListTips(QComboBox& list);

  QToolBar* Strip;
  int Reserve = 0;  // [px]
  std::function<void(bool)> ReserveShown;
  std::vector<Entry> Lists;
  std::vector<Entry> Labels;
  bool FitPending = false;
};
