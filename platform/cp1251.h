#pragma once
// Windows-1251, the single-byte code page of the program's texts and files.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

QString fromCp1251(QByteArrayView bytes);
// Text of a list file or a file name: UTF-8 when the bytes are valid UTF-8
// and hold at least one multi-byte sequence (modern lists), Windows-1251
// otherwise (older lists and names from Windows archives).
QString fromListText(QByteArrayView bytes);
// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) holding at least one multi-byte sequence.
bool isMultiByteUtf8(QByteArrayView bytes);
// Characters outside the code page become '?'.
QByteArray toCp1251(QStringView text);

} // namespace platform
