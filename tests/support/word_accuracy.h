/*
 * Scores a reading against the expected text: both are split at runs of whitespace, and the score
 * is the longest common subsequence of words divided by the expected word count.
 */
#pragma once

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace quorvel::testing_support {

inline QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The share of the expected words read right and in order: their longest common subsequence.
inline double shareOfWordsRight(const QStringList& expected, const QStringList& read) {
    std::vector<std::vector<int>> common(expected.size() + 1, std::vector<int>(read.size() + 1));
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        for (qsizetype j = 1; j <= read.size(); ++j) {
            common[i][j] = expected[i - 1] == read[j - 1] ? common[i - 1][j - 1] + 1
                                                         : std::max(common[i - 1][j], common[i][j - 1]);
        }
    }
    // An empty expectation scores 1; otherwise, for example, expected "a b c" and read "a x c"
    // score 2 / 3.
    return expected.isEmpty() ? 1 : double(common[expected.size()][read.size()]) / double(expected.size());
}

}  // namespace quorvel::testing_support
