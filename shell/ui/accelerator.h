#pragma once
// A caption with its Alt+letter: "&" put before the first occurrence of the letter. The text shown
// is the same; the letter is underlined. The captions themselves stay as the messages hold them.

#include <QChar>
#include <QString>

namespace siops {

inline QString withKey(const char* caption, QChar letter) {
    QString text = QString::fromUtf8(caption);
    const qsizetype at = text.indexOf(letter);
    if (at >= 0) text.insert(at, QLatin1Char('&'));
    return text;
}

}  // namespace siops
