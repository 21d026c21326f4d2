/*
 * Encodes a bitmap in memory through a QBuffer, either as PNG or drawn onto a PDF page. The
 * caller's bytes are assigned only after encoding has succeeded, so a failure before that leaves
 * them as they were.
 */
#include "platform/picture_files.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace platform {

bool EncodePng(const Bitmap& bitmap, std::string& bytes) {
  if (!bitmap.IsValid()) return false;
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly) || !bitmap.Image().save(&buffer, "PNG")) return false;
  bytes.assign(data.constData(), static_cast<size_t>(data.size()));
  return true;
}

bool EncodePdf(const Bitmap& bitmap, const std::string& title, std::string& bytes) {
  if (!bitmap.IsValid() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("MELVO-Kartix"));
    writer.setResolution(300);
    // A square picture stays in portrait.
    const QPageLayout::Orientation orientation = bitmap.Width() > bitmap.Height() ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait;
    if (!writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter))) {
      return false;
    }
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const QRect page = painter.viewport();
    // Scales up as well as down. On a page area of 2000 x 3000, a 1000 x 2000 picture becomes 1500
    // x 3000 and starts 250 from the left; spare height stays below it.
    const QSize fitted = bitmap.Image().size().scaled(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - fitted.width()) / 2, page.y(), fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, bitmap.Image());
    if (!painter.end()) return false;
  }
  // The inner block has ended the painter and the writer, so data holds the finished document.
  bytes.assign(data.constData(), static_cast<size_t>(data.size()));
  return !bytes.empty();
}

}  // namespace platform
