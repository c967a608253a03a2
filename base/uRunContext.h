#pragma once

#include "base/uBreakFlag.h"
#include "base/uLogSink.h"
#include "base/uPathUtils.h"

#include <QString>
#include <exception>

namespace tarrow {

// The engine's timing and retry values. The defaults are the program's; tests shorten them.
struct TRunOptions {
    int HTTPRetries = 5;
    int RetryPauseMs = 500;
    int ConnectTimeoutMs = 60000;
    int ReadTimeoutMs = 60000;
    int RedirectPauseMs = 100;
    // The longest text a page may decode to before it is saved as received, unprocessed.
    qint64 MaxPageTextChars = qint64(64) << 20;
    // The proxy of every request, as a proxy URL (http://, socks4://, socks5://); empty for none.
    QString Proxy;
    // Transfers at once for every project of the run; 0 keeps each project's own number.
    int Connections = 0;
    // The WARC file of every project of the run (the output folder's tags allowed); empty keeps
    // each project's own.
    QString WarcFile;
    // The project's retry rule: only failures another attempt may change are retried, after the
    // wait a Retry-After header asks for.
    bool RetryTransientOnly = false;
    // A project that keeps a journal continues its unfinished run instead of starting over.
    bool ContinueRun = false;
    // Each URL's log also shows the request and reply heads of its transfers.
    bool WireDetails = false;
};

// What one run carries from the run driver down to the crawl, link processing and the path
// rules: where its log lines go, its break flag, how local paths are read, and its timings.
// It owns nothing; the sink and the flag outlive the run. Used on the run's thread only (the
// flag alone is set from elsewhere).
class TRunContext final {
public:
    explicit TRunContext(TLogSink* ALogSink = nullptr, const TBreakFlag* ATerminated = nullptr,
                         TPathReading APathReading = NativePathReading(), TRunOptions AOptions = {})
        : FLogSink(ALogSink), FTerminated(ATerminated), FPathReading(APathReading),
          FOptions(AOptions) {}

    // One line of the run log, with URL passwords hidden; empty lines are ignored.
    void Log(const QString& AMsg) const;
    // The exception's message as one line (the class name when it carries none).
    void LogException(const std::exception& E) const;
    // The line LogException writes for a message: a final "." added after a letter or digit,
    // trailing line breaks dropped, at most 1023 characters.
    static QString FormatExceptionLine(const QString& AMessage);
    // The line LogException writes for E.
    static QString ExceptionLine(const std::exception& E);

    // This context with another break flag (a project's own, say).
    TRunContext WithTerminated(const TBreakFlag* ATerminated) const {
        return TRunContext(FLogSink, ATerminated, FPathReading, FOptions);
    }
    bool IsTerminated() const { return FTerminated && FTerminated->IsSet(); }
    const TBreakFlag* Terminated() const { return FTerminated; }
    TPathReading PathReading() const { return FPathReading; }
    const TRunOptions& Options() const { return FOptions; }
    // The same context with other options (one project's).
    TRunContext WithOptions(const TRunOptions& AOptions) const {
        return TRunContext(FLogSink, FTerminated, FPathReading, AOptions);
    }

private:
    TLogSink* FLogSink;
    const TBreakFlag* FTerminated;
    TPathReading FPathReading;
    TRunOptions FOptions;
};

// AText with the password of every URL in it ("scheme://user:password@host") shown as "***".
QString HideURLPasswords(const QString& AText);

} // namespace tarrow
