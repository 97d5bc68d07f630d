// The command-line parser against any arguments (the input split at NUL bytes):
// every command line is taken or refused with a message, never a crash; a
// headless one resolves to a run without settings, which the run's door admits
// or refuses with a sentence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "app/CommandLine.h"
#include "headless/HeadlessOptions.h"
#include "run/RunDoor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    QStringList arguments{QStringLiteral("/usr/bin/ostrelo")};
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t at = 0; at <= size; ++at) {
        if (at == size || text[at] == '\0') {
            arguments.append(QString::fromUtf8(text + start, static_cast<qsizetype>(at - start)));
            start = at + 1;
        }
    }
    const app::CommandLine line = app::parseCommandLine(arguments, QStringLiteral("1.0.0"));
    using Action = app::CommandLine::Action;
    if (line.program != "ostrelo")
        std::abort();
    if ((line.action == Action::Refuse || line.action == Action::PrintHelp || line.action == Action::PrintVersion) &&
        (line.text.empty() || line.text.back() != '\n'))
        std::abort();  // every refusal says why
    if (line.action == Action::RunHeadless) {
        const headless::HeadlessSetup setup = headless::resolveHeadlessSetup(line.headless, nullptr);
        const run::RunAdmission admission = run::admitRun(setup.chosen);
        if (admission.refusal && admission.refusal->empty())
            std::abort();
        if (const auto problem = headless::requestProblem(line.headless, setup); problem && problem->empty())
            std::abort();
    }
    return 0;
}
