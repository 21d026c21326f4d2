#include "app/quorvane_dlg.h"

#include "gps/gps_filters.h"
#include "gps/gps_load.h"

#include "app/about_dlg.h"
#include "app/day_summary_dock.h"
#include "app/help.h"
#include "app/map_info.h"
#include "app/navigation.h"
#include "app/params.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/toolbar_strip.h"
#include "app/window_actions.h"
#include "mapdata/diagnostics.h"
#include "mapdata/map_folder.h"
#include "platform/file_io.h"
#include "platform/graphics.h"
#include "platform/system_info.h"
#include "render/overlays.h"
#include "resources/toolbar_art.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr int kButtonWidth = 23;   // [px]
constexpr int kButtonHeight = 22;  // [px]
constexpr int kLabelHeight = 22;   // [px]
constexpr int kListWidth = 150;    // [px]

// Buttons whose check mark follows a member.
bool IsCheckButton(int id) { return (id >= 1000 && id <= 1008) || id == 1011 || id == 32772; }

}  // namespace

CQuorvaneDlg::CQuorvaneDlg(std::string commandLine, QWidget* parent)
    : QDialog(parent), InstancePath(platform::ProgramFilePath()), CommandLine(std::move(commandLine)) {
  setWindowTitle(QStringLiteral("MELVO-Kartix"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  setMouseTracking(true);
  Icon.addPixmap(QPixmap::fromImage(PaintApplicationIcon(32)));
  Icon.addPixmap(QPixmap::fromImage(PaintApplicationIcon(16)));
  setWindowIcon(Icon);
  Engine.ShowPoints = ShowPoints;
  Engine.ShowLines = ShowLines;
  Engine.ShowNumbers = ShowNumbers;
  // The layer set-up reads GPS files through the GPS subsystem.
  RegisterGpsSubsystem();
  LoaderTimer.setInterval(100);
  connect(&LoaderTimer, &QTimer::timeout, this, [this] { OnTimer(kLoaderTimer); });
  connect(&BlinkTimer, &QTimer::timeout, this, [this] { OnTimer(kBlinkTimer); });
  OpenDiagnosticsLog();
  Actions = std::make_unique<CWindowActions>(*this);
}

CQuorvaneDlg::~CQuorvaneDlg() {
  // A loader waiting for a window step must not wait for a window that is gone.
  WindowStep.store(3, std::memory_order_release);
  WindowStep.notify_all();
  if (LoaderThread.joinable()) LoaderThread.join();
  qApp->removeEventFilter(this);
  CloseDiagnosticsLog();
}

bool CQuorvaneDlg::OnInitDialog() {
  CParams params;
  params.CmdLine = CommandLine;
  params.Parse();
  if (params.Items.size() == 1) {
    Engine.GpsFile.clear();
    const tagParam& item = params.Items.front();
    if (item.Type == 1 && platform::PathExists(item.Value)) Engine.GpsFile = item.Value;
    // Kept to name a missing file in the status line once the map is up.
    if (item.Type == 1) StartGpsFile = item.Value;
  }

  const std::string name = InstanceNameFor(InstancePath);
  if (!platform::AcquireInstanceLock(name)) {
    HandOffToRunningInstance(name, params);
    return false;
  }
  InstanceChannel.Listen(name, [this](const std::string& message) { OnInstanceMessage(message); });

  setWindowState(windowState() | Qt::WindowMaximized);
  // Unless the user left it smaller at the end of the last run.
  Actions->RestoreWindow();
  // The layer bitmaps take the desktop's size; worker threads must not ask the screen.
  platform::CaptureDesktopClientRect();

  // The wheel is taken before any control sees it.
  qApp->installEventFilter(this);

  if (!CreateToolbar()) return true;
  CreateControls();
  DaySummary = AttachDaySummaryDock(*this);
  Actions->AddButtons();
  StartLoader();
  return true;
}

QAction* CQuorvaneDlg::ButtonAction(int id) const {
  if (Toolbar == nullptr) return nullptr;
  for (QAction* action : Toolbar->actions()) {
    if (!action->isSeparator() && action->data().toInt() == id && Toolbar->widgetForAction(action) != nullptr &&
        qobject_cast<QToolButton*>(Toolbar->widgetForAction(action)) != nullptr) {
      return action;
    }
  }
  return nullptr;
}

bool CQuorvaneDlg::CreateToolbar() {
  Toolbar = new QToolBar(this);
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setIconSize(QSize(kButtonImageWidth, kButtonImageHeight));
  Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

  const QColor face = palette().color(QPalette::Button);
  ImagesNormal = ImageMaker.MakeImageList(PaintButtonStrip(false), face);
  ImagesHot = ImageMaker.MakeImageList(PaintButtonStrip(true), face);
  if (ImagesNormal.size() != kButtonImageCount || ImagesHot.size() != kButtonImageCount) return false;

  for (const ToolbarItem& item : ToolbarLayout()) {
    switch (item.Kind) {
      case ToolbarItemKind::Separator: Toolbar->addSeparator(); break;
      case ToolbarItemKind::Button: {
        QIcon icon;
        icon.addPixmap(ImagesNormal[static_cast<size_t>(item.Image)], QIcon::Normal);
        icon.addPixmap(ImagesHot[static_cast<size_t>(item.Image)], QIcon::Active);
        QAction* action = Toolbar->addAction(icon, QString());
        action->setData(item.Id);
        action->setToolTip(ToolTipTextFor(item.Id));
        action->setCheckable(IsCheckButton(item.Id));
        const int id = item.Id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        if (QWidget* button = Toolbar->widgetForAction(action)) button->setFixedSize(kButtonWidth, kButtonHeight);
        break;
      }
      case ToolbarItemKind::Slot: {
        auto* slot = new QWidget(Toolbar);
        slot->setFixedSize(item.Width, kButtonHeight);
        QAction* action = Toolbar->addWidget(slot);
        action->setData(item.Id);
        break;
      }
    }
  }

  Toolbar->setGeometry(0, 0, width(), Toolbar->sizeHint().height());
  ToolbarRect[0] = 0;
  ToolbarRect[1] = 0;
  ToolbarRect[2] = Toolbar->width();
  ToolbarRect[3] = Toolbar->height();
  for (int i = 0; i < 4; ++i) Engine.ToolbarRect[i] = ToolbarRect[i];

  UpdateCheckMarks();
  for (int id : {1003, 1004, 1006, 1007, 1005, 1008}) {
    if (QAction* action = ButtonAction(id)) {
      action->setEnabled(false);
      action->setVisible(false);
    }
  }
  // The location and route tools stay out of sight unless the user asks for
  // them in the settings; route editing changes the recorded track, so it
  // has a setting of its own.
  const auto showButtons = [this](std::initializer_list<int> ids) {
    for (int id : ids) {
      if (QAction* action = ButtonAction(id)) {
        action->setEnabled(true);
        action->setVisible(true);
      }
    }
  };
  if (ReadSetting("LocationTools", "0") == "1") showButtons({1004, 1005, 1007, 1008});
  if (ReadSetting("RouteTools", "0") == "1") showButtons({1003, 1006});
  return true;
}

bool CQuorvaneDlg::CreateControls() {
  auto slotFor = [this](int id) -> QWidget* {
    for (QAction* action : Toolbar->actions()) {
      if (action->data().toInt() == id && !action->isSeparator()) return Toolbar->widgetForAction(action);
    }
    return nullptr;
  };
  QWidget* daySlot = slotFor(1200);
  QWidget* spanSlot = slotFor(1206);
  QWidget* driverSlot = slotFor(1201);
  QWidget* statusSlot = slotFor(1202);
  QWidget* positionSlot = slotFor(1203);
  QWidget* infoSlot = slotFor(1207);
  if (!daySlot || !spanSlot || !driverSlot || !statusSlot || !positionSlot || !infoSlot) return false;

  QFont shared = font();
  shared.setPointSize(10);
  auto makeList = [&](QWidget* slot) {
    auto* list = new QComboBox(slot);
    list->setEditable(false);
    list->setFont(shared);
    list->setFixedWidth(kListWidth);
    list->setMaxVisibleItems(8);
    list->move(0, 0);
    list->show();
    return list;
  };
  DayCombo = makeList(daySlot);
  SpanCombo = makeList(spanSlot);
  DriverCombo = makeList(driverSlot);

  auto makeLabel = [&](QWidget* slot, int widthPx, const QString& text) {
    auto* label = new CStripLabel(text, slot);
    label->setFixedSize(widthPx, kLabelHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setEnabled(true);
    label->move(0, 0);
    return label;
  };
  StatusText = makeLabel(statusSlot, 350, QStringLiteral("Bereit."));
  StatusText->show();
  PositionText = makeLabel(positionSlot, 250, QStringLiteral("Position:"));
  PositionText->hide();
  MapInfoText = makeLabel(infoSlot, 250, QString::fromStdU16String(MapInfoDisplayText(MapInfo())));
  MapInfoText->show();

  // The lists are not redrawn until the loader has filled them.
  for (QComboBox* list : {DayCombo, SpanCombo, DriverCombo}) {
    list->setUpdatesEnabled(false);
    list->clear();
  }
  // Only a selection the user makes counts; the lists' own filling does not.
  connect(DayCombo, &QComboBox::activated, this, [this](int index) { OnDaySelected(index); });
  connect(DriverCombo, &QComboBox::activated, this, [this](int index) { OnDriverSelected(index); });
  connect(SpanCombo, &QComboBox::activated, this, [this](int index) { OnSpanSelected(index); });
  SpanCombo->addItems(
      {QStringLiteral("1 Tag"), QStringLiteral("2 Tage"), QStringLiteral("1 Woche"), QStringLiteral("2 Wochen")});
  PositionText->setText(QStringLiteral("Position:"));
  PositionText->show();
  MapInfoText->show();

  // The strip follows the window's width from here on; the controls take
  // their widths from what it leaves them.
  StripLayout = new CStripLayout(Toolbar);
  StripLayout->AddList(daySlot, DayCombo);
  StripLayout->AddList(spanSlot, SpanCombo);
  StripLayout->AddList(driverSlot, DriverCombo);
  StripLayout->AddLabel(statusSlot, StatusText, 350);
  StripLayout->AddLabel(positionSlot, PositionText, 250);
  StripLayout->AddLabel(infoSlot, MapInfoText, 250);
  StripLayout->Fit();
  return true;
}

void CQuorvaneDlg::UpdateCheckMarks() {
  const std::pair<int, int32_t> marks[] = {
      {1000, ShowPoints},         {1001, ShowLines},
      {1002, ShowNumbers},        {1003, ModeRoutePoint},
      {1004, ModeAddLocation},    {1006, ModeLocationToRoute},
      {1007, ModeDeleteLocation}, {1005, ModeMoveLocation},
      {1011, ModeZoomBox},        {32772, Engine.ShowOriginalNames},
  };
  for (const auto& [id, on] : marks) {
    if (QAction* action = ButtonAction(id)) action->setChecked(on != 0);
  }
}

void CQuorvaneDlg::ToggleMode(int32_t& mode) {
  const int32_t on = mode != 0 ? 0 : 1;
  for (int32_t* m : {&ModeRoutePoint, &ModeAddLocation, &ModeLocationToRoute, &ModeDeleteLocation, &ModeMoveLocation,
                     &ModeZoomBox}) {
    *m = 0;
  }
  mode = on;
  UpdateCheckMarks();
  Engine.Dirty = 0;
  repaint();
}

void CQuorvaneDlg::OnCommand(int id) {
  // The loader owns the engine until it has finished; the window is disabled meanwhile.
  if (!InputEnabled() || Engine.Loading.load(std::memory_order_acquire) != 0) {
    UpdateCheckMarks();
    return;
  }
  auto toggleSwitch = [this](int32_t& member, int32_t& engineCopy) {
    member = member != 0 ? 0 : 1;
    engineCopy = member;
    UpdateCheckMarks();
    Engine.Dirty = 0;
    repaint();
  };
  switch (id) {
    case 1000:
      // Without points there is nothing for a box or the marker to describe.
      if (ShowPoints != 0) ApplyTipAction(Tips.Hide());
      toggleSwitch(ShowPoints, Engine.ShowPoints);
      break;
    case 1001: toggleSwitch(ShowLines, Engine.ShowLines); break;
    case 1002: toggleSwitch(ShowNumbers, Engine.ShowNumbers); break;
    case 1003: ToggleMode(ModeRoutePoint); break;
    case 1004: ToggleMode(ModeAddLocation); break;
    case 1005: ToggleMode(ModeMoveLocation); break;
    case 1006: ToggleMode(ModeLocationToRoute); break;
    case 1007: ToggleMode(ModeDeleteLocation); break;
    case 1008: EditLocationsExternally(); break;
    case 1009:
      ZoomInView(Engine.ViewRect);
      Engine.Dirty = 1;
      repaint();
      break;
    case 1010:
      ZoomOutView(Engine.ViewRect);
      Engine.Dirty = 1;
      repaint();
      break;
    case 1011: ToggleMode(ModeZoomBox); break;
    case 1012:
      if (!platform::PathExists(Engine.GpsFile) || DayCombo == nullptr || DayCombo->currentIndex() < 0) break;
      FitToGpsData();
      Engine.Dirty = 1;
      repaint();
      break;
    case 32772:
      Engine.ShowOriginalNames = Engine.ShowOriginalNames != 0 ? 0 : 1;
      UpdateCheckMarks();
      Engine.Dirty = 1;
      repaint();
      break;
    case 1013: OnAbout(); break;
    case 1014: OnHelp(); break;
    default: break;
  }
}

void CQuorvaneDlg::OnDaySelected(int index) {
  ComboState.LastDaySel = LastDaySel;
  ApplyGpsAction(::OnDaySelected(Engine, ComboState, index));
  LastDaySel = ComboState.LastDaySel;
}

void CQuorvaneDlg::OnDriverSelected(int index) {
  ComboState.LastDriverSel = LastDriverSel;
  ApplyGpsAction(::OnDriverSelected(Engine, ComboState, index));
  LastDriverSel = ComboState.LastDriverSel;
}

void CQuorvaneDlg::OnSpanSelected(int index) { ApplyGpsAction(::OnSpanSelected(Engine, index)); }

void CQuorvaneDlg::ApplyGpsAction(GpsViewAction action) {
  if (action == GpsViewAction::None) return;
  // Point numbers follow the selection, so a box open from before would be stale.
  ApplyTipAction(Tips.Hide());
  GpsNotice.clear();
  UpdateRouteStatus();
  if (action == GpsViewAction::RefitAndRepaint) FitToGpsData();
  repaint();
}

void CQuorvaneDlg::resizeEvent(QResizeEvent* event) {
  const QSize size = event->size();
  // The strip spans the window whatever came first, its own first layout or
  // the window's final size.
  if (Toolbar != nullptr && Toolbar->width() != size.width()) Toolbar->resize(size.width(), Toolbar->height());
  if (size.width() == LastWidth && size.height() == LastHeight) return;
  QDialog::resizeEvent(event);
  LastWidth = size.width();
  LastHeight = size.height();
  Engine.Dirty = 1;
  update();
}

int32_t CQuorvaneDlg::ToolbarHeight() const { return Toolbar != nullptr ? Toolbar->height() : 0; }

void CQuorvaneDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  const int32_t y0 = ToolbarHeight();
  const int32_t mapWidth = width();
  const int32_t mapHeight = height() - y0;
  // A label or a list of the strip repaints the window under it, since they
  // are not opaque; that part of the window holds no map.
  if (mapWidth <= 0 || mapHeight <= 0 || !event->region().intersects(QRect(0, y0, mapWidth, mapHeight))) return;
  const bool newPicture = Engine.Dirty != 0;
  QPainter painter(this);
  // While the map is dragged its last picture follows the pointer; the
  // release draws it anew.
  if (Actions->PaintDragPreview(painter, y0, mapWidth, mapHeight)) return;
  platform::Bitmap picture(mapWidth, mapHeight);
  {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    platform::Surface surface(picture);
    Engine.ComposeMap(surface, platform::RectI{0, 0, mapWidth, mapHeight});
    ++MapCompositions;
    QGuiApplication::restoreOverrideCursor();
  }
  if (picture.IsValid()) {
    Actions->KeepPicture(picture);
    {
      // The boxes and the marker are placed in client pixels; they go onto
      // the map picture, not into the cached one, and whatever would fall
      // above the map lies under the toolbar anyway.
      platform::Surface overlays(picture);
      overlays.TranslateTransform(0.0f, static_cast<float>(-y0));
      Actions->DrawScaleBarOn(overlays, y0, mapWidth, mapHeight);
      if (Pressed == 1 && ModeZoomBox == 1) DrawZoomBand(overlays, y0);
      if (Tips.TipVisible == 1) DrawTipBoxes(overlays, mapWidth, mapHeight, Tips.TipX, Tips.TipY, Tips.TipLines);
      Tips.DrawBlinkMarker(overlays);
    }
    painter.drawImage(0, y0, picture.Image());
  }
  // Another map may lie under the pointer now; the next move tells where.
  if (newPicture && PositionText != nullptr) PositionText->setText(QStringLiteral("Position:"));
}

void CQuorvaneDlg::DrawZoomBand(platform::Surface& surface, int32_t mapTop) const {
  // PointerY is a map-area value; back in client pixels the band ends at the
  // pointer, so it is the same whichever way the box is dragged.
  const int32_t pointerY = PointerY + mapTop;
  const int32_t left = std::min(PressX, PointerX);
  const int32_t right = std::max(PressX, PointerX);
  const int32_t top = std::min(PressY, pointerY);
  const int32_t bottom = std::max(PressY, pointerY);
  if (right - left < 2 || bottom - top < 2) return;
  // A white outline under dark dots shows on any map colour.
  const int32_t w = right - left, h = bottom - top;
  surface.FillRectangleI(0xFFFFFFFF, left, top, w, 1);
  surface.FillRectangleI(0xFFFFFFFF, left, bottom - 1, w, 1);
  surface.FillRectangleI(0xFFFFFFFF, left, top, 1, h);
  surface.FillRectangleI(0xFFFFFFFF, right - 1, top, 1, h);
  const auto l = static_cast<float>(left), t = static_cast<float>(top);
  const auto r = static_cast<float>(right - 1), b = static_cast<float>(bottom - 1);
  const platform::PointF outline[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  surface.DrawLines(platform::Pen{0xFF101010, 0.0f, platform::DashStyle::Dot}, outline, 5);
}

void CQuorvaneDlg::OnHelp() { OpenHelpFile(HelpFilePath()); }

void CQuorvaneDlg::OnAbout() {
  AboutDlg box(this);
  box.exec();
}

std::string CQuorvaneDlg::MapInfo() const { return MapInfoTextFor(LocateMapMarker()); }

void CQuorvaneDlg::OnInstanceMessage(const std::string& message) {
  if (message == kActivateMessage) {
    OnActivateRequest();
  } else if (message == kOpenGpsMessage) {
    OnOpenGps();
  }
}

void CQuorvaneDlg::OnActivateRequest() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  show();
  raise();
  activateWindow();
}
