// The commissioning record's page with one long value (a write of the
// allowed commands, the device's version and a settings value, each of the
// given size): the time to make the report window's preview (the page and its
// layout in the window's text document) and the saved copies (the HTML page,
// the PDF printed for A4), and the size of the page.
//
//   bench_record_page [--benchmark_filter=...]
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <string>

#include "link/session_record.h"
#include "ui/record/record_html.h"

namespace {

rzk::SessionRecord BigRecord(std::size_t bytes)
{
    using namespace rzk;
    const std::string value(bytes, 'A');
    SessionRecord r;
    r.started = true;
    r.version = value;
    SettingsGroup allowed;
    allowed.id = SettingsGroupId::AllowedCommands;
    allowed.state = GroupState::Read;
    allowed.fields = {{"1", value}};
    r.initial.Group(SettingsGroupId::AllowedCommands) = allowed;
    RecordedWrite w;
    w.what = "Разрешённые команды номера 1";
    w.command = "!RZCU1" + value;
    w.outcome = WriteOutcome::Confirmed;
    r.writes.push_back(w);
    return r;
}

void Preview(benchmark::State& state)
{
    const rzk::SessionRecord record = BigRecord(static_cast<std::size_t>(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = rzk::RecordHtml(record, rzk::LocalTime{}, rzk::RecordCopy::Preview);
        QTextDocument document;
        document.setTextWidth(700);
        document.setHtml(html);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        size = html.size();
    }
    state.counters["page_chars"] = static_cast<double>(size);
}

void SavedCopies(benchmark::State& state)
{
    const rzk::SessionRecord record = BigRecord(static_cast<std::size_t>(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString html = rzk::RecordHtml(record, rzk::LocalTime{}, rzk::RecordCopy::File);
        rzk::SaveRecordHtml(html, dir.filePath(QStringLiteral("r.html")));
        rzk::SaveRecordPdf(html, dir.filePath(QStringLiteral("r.pdf")));
    }
}

BENCHMARK(Preview)->Arg(1 << 10)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(SavedCopies)->Arg(1 << 10)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
