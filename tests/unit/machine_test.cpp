/*
 * Implements the shared test readers. FileLines splits a fake file at LF and drops a trailing CR,
 * and LogMessages cuts each of those lines after its first " - ". Programs, Requests and
 * DialogTexts flatten the fake's records into strings, keeping the order in which they were
 * recorded. Arguments holds its own copies of the words plus a null-ended array of pointers into
 * them, so argv() is valid only while that object lives.
 */
#include "tests/unit/machine_test.h"

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string content = fake::FileContent(path);
    size_t start = 0;
    // A final LF ends the loop without an empty last line, so "a\r\nb\r\n" gives {"a", "b"}; an
    // empty or missing file gives no lines.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::string& path)
{
    std::vector<std::string> messages;
    for (const std::string& line : FileLines(path)) {
        size_t dash = line.find(" - ");
        // A line without a stamp is kept, but wrapped so that a comparison with the expected
        // messages fails visibly instead of matching by chance.
        messages.push_back(dash == std::string::npos ? "<no time stamp: " + line + ">" : line.substr(dash + 3));
    }
    return messages;
}

bool Logged(const std::string& message) { return Holds(LogMessages(kInstallerLog), message); }

std::vector<std::string> Programs()
{
    std::vector<std::string> programs;
    for (const fake::Started& started : fake::StartedProcesses())
        programs.push_back(started.program);
    return programs;
}

std::vector<std::string> Requests()
{
    std::vector<std::string> requests;
    for (const fake::ServiceRequest& request : fake::ServiceRequests())
        requests.push_back(request.request + " " + request.service);
    return requests;
}

std::vector<std::string> DialogTexts()
{
    std::vector<std::string> texts;
    for (const fake::Dialog& dialog : fake::Dialogs())
        texts.push_back(dialog.text);
    return texts;
}

Arguments::Arguments(const char* program, std::vector<std::string> words) : words_(std::move(words))
{
    // The program name goes first so that argc counts it, as it does for a real main.
    words_.insert(words_.begin(), program);
    // Pointers are taken only after the last insertion, because inserting into words_ may move the
    // strings.
    for (std::string& word : words_)
        pointers_.push_back(&word[0]);
    // argv[argc] must be null as for a real main; argc() subtracts this entry.
    pointers_.push_back(nullptr);
}
