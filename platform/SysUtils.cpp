/*
 * Converts between text and numbers, and writes times and dates as the system locale has them.
 * Parsing goes through TryStrToInt, with StrToIntDef putting a default in place of a failure. The
 * functions for the current time and date read the clock and pass its parts to the formatting
 * ones, and times share a cached format.
 */
#include "SysUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "QtBridge.h"

std::string IntToStr(long long Value) { return std::to_string(Value); }

std::optional<std::int32_t> TryStrToInt(const std::string& S)
{
    size_t i = 0;
    while (i < S.size() && S[i] == ' ')
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < S.size() && S[i] == '$') {
        hex = true;
        ++i;
    }
    // A sign or "$" with no digit after it is no number.
    if (i >= S.size())
        return std::nullopt;
    long long v = 0;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Checking after every digit keeps v far below the 64-bit limit, however long the text is.
        v = v * (hex ? 16 : 10) + d;
        // Hexadecimal may fill all 32 bits (as "$FFFFFFFF" means -1).
        if (v > (hex ? 0xFFFFFFFFLL : 2147483648LL))
            return std::nullopt;
    }
    if (hex) {
        // The 32 bits are reread as signed: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        // Negating in 64 bits avoids overflow for "$80000000".
        const auto bits = static_cast<std::uint32_t>(v);
        const auto value = static_cast<std::int32_t>(bits);
        return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : value;
    }
    if (negative)
        v = -v;
    // The loop lets 2147483648 through because "-2147483648" is valid; without the minus sign it
    // is refused here.
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t StrToIntDef(const std::string& S, std::int32_t Default)
{
    return TryStrToInt(S).value_or(Default);
}

std::string UpperCase(const std::string& S)
{
    std::string out = S;
    // Bytes of multi-byte UTF-8 characters lie outside a to z and pass unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {
// The locale's long time format without its time zone; worked out again
// only when the locale's format changes, as a clock asks every second.
QString LongTimeFormat()
{
    static QString from, to;
    const QString f0 = QLocale::system().timeFormat(QLocale::LongFormat);
    if (f0 == from && !to.isEmpty())
        return to;
    QString f = f0;
    // Takes the zone with its brackets and the blanks before it, so "HH:mm:ss (t)" becomes
    // "HH:mm:ss".
    f.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    f = f.trimmed();
    if (!f.contains(QLatin1Char('s')))
        f = f.contains(QLatin1String("AP"), Qt::CaseInsensitive) ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss");
    // The cache is keyed by the untouched locale format, since that is what the next call
    // compares.
    from = f0;
    to = f;
    return f;
}
}  // namespace

std::string FormatTimeOfDay(int Hour, int Minute, int Second)
{
    return FromQ(QLocale::system().toString(QTime(Hour, Minute, Second), LongTimeFormat()));
}

std::string FormatDate(int Year, int Month, int Day)
{
    return FromQ(QLocale::system().toString(QDate(Year, Month, Day), QLocale::ShortFormat));
}

std::string TimeToStrNow()
{
    // One clock reading supplies all three parts, so they belong to the same moment.
    const QTime t = QTime::currentTime();
    return FormatTimeOfDay(t.hour(), t.minute(), t.second());
}

std::string DateToStrNow()
{
    const QDate d = QDate::currentDate();
    return FormatDate(d.year(), d.month(), d.day());
}
