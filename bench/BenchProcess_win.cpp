/*
 * Joins program and arguments into the single command line CreateProcessW takes, starts the child
 * with its output on an inheritable handle, waits for it and reads peak memory and exit code
 * through the process handle; if the output can't be opened or the child not started, ok stays
 * false.
 */
#include "bench/BenchProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <string>

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const QString& arg)
{
    std::wstring out = L"\"";
    int backslashes = 0;
    for (const wchar_t c : arg.toStdWString()) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes escape only before a quote: there they are doubled and one more escapes the
        // quote, so one backslash before a quote becomes three; before other characters they stay
        // as they are.
        out.append(size_t(c == L'"' ? 2 * backslashes + 1 : backslashes), L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so an argument ending in one backslash has to end in two.
    out.append(size_t(2 * backslashes), L'\\');
    return out + L"\"";
}

} // namespace

MeasuredRun RunMeasured(const QString& program, const QStringList& args, const QString& outputFile)
{
    MeasuredRun run;
    std::wstring line = Quoted(QDir::toNativeSeparators(program));
    for (const QString& arg : args)
        line += L' ' + Quoted(arg);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::wstring output =
        outputFile.isEmpty() ? std::wstring(L"NUL") : QDir::toNativeSeparators(outputFile).toStdWString();
    const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    QElapsedTimer timer;
    timer.start();
    // CreateProcessW may write to the command line, hence the mutable buffer; the TRUE lets the
    // child inherit the output handle.
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(out);
    if (!started)
        return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    // The counters stay readable after the child's exit while its handle is open.
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
        run.peakKb = qint64(counters.PeakWorkingSetSize / 1024);
    DWORD code = 1;
    run.ok = GetExitCodeProcess(process.hProcess, &code) && code == 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}
