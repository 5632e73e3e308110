// SPDX-License-Identifier: GPL-3.0-or-later
#include "Glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace mutatesto {

namespace {

// Gives pictures of 18 x 18 and 36 x 36 pixels.
constexpr qreal kPixelRatios[] = {1.0, 2.0};

QImage Render(QSvgRenderer& renderer, qreal pixel_ratio) {
  const QSize pixels = QSize(kGlyphSize, kGlyphSize) * pixel_ratio;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the SVG paints only its own shapes.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  painter.end();
  // Set only after drawing: with ratio 2 in force, the painter would stretch the 36-unit target to
  // 72 pixels and cut the glyph off.
  image.setDevicePixelRatio(pixel_ratio);
  return image;
}

// The glyph's shape filled with one colour, its alpha kept.
QImage Silhouette(const QImage& image, const QColor& colour) {
  QImage shape = image;
  QPainter painter(&shape);
  // SourceIn scales the fill by the alpha already there, so a half-transparent edge pixel stays
  // half transparent.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRect(QPoint(0, 0), image.size()), colour);
  return shape;
}

}  // namespace

QImage DisabledLook(const QImage& colour) {
  const qreal ratio = colour.devicePixelRatio();
  QImage grey(colour.size(), QImage::Format_ARGB32_Premultiplied);
  grey.fill(Qt::transparent);
  QPainter painter(&grey);
  // Drawn in device pixels: the images keep their ratio out of the painter's way.
  QImage highlight = Silhouette(colour, QColor(255, 255, 255));
  QImage shadow = Silhouette(colour, QColor(128, 128, 128));
  highlight.setDevicePixelRatio(1.0);
  shadow.setDevicePixelRatio(1.0);
  // The shift is one logical pixel, so two device pixels at ratio 2. The white copy goes first, so
  // that the grey shape covers it except along the lower right edges.
  painter.drawImage(QPointF(ratio, ratio), highlight);
  painter.drawImage(QPointF(0, 0), shadow);
  painter.end();
  grey.setDevicePixelRatio(ratio);
  return grey;
}

QIcon GlyphIcon(const QString& path) {
  QSvgRenderer renderer(path);
  QIcon icon;
  for (const qreal ratio : kPixelRatios) {
    const QImage colour = Render(renderer, ratio);
    // Both looks are added at each ratio, so that a disabled button is as sharp as an enabled one.
    icon.addPixmap(QPixmap::fromImage(colour), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(DisabledLook(colour)), QIcon::Disabled);
  }
  return icon;
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/icons/mainicon.svg")); }

}  // namespace mutatesto
