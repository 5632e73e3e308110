#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "CharacterSet.h"

namespace mutatesto {

namespace {
bool IsUtf8() { return CharacterSet::Current().kind() == CharacterSet::Kind::Utf8; }
}  // namespace

QString DecodeText(std::string_view bytes) {
  if (IsUtf8()) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder decoder(QStringDecoder::System);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string EncodeText(const QString& text) {
  QByteArray bytes;
  if (IsUtf8()) {
    bytes = text.toUtf8();
  } else {
    QStringEncoder encoder(QStringEncoder::System);
    bytes = encoder.encode(text);
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace mutatesto
