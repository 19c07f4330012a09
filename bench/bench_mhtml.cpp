// The offline page reader against the MIME parser alone: a generated 20 MiB
// archive of 300 parts (a page, two frames, style sheets and images) is
// converted, and parsed by GMime without any conversion, in the same run.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <cstdio>
#include <map>
#include <string>

#include "calyra_mhtml/convert.h"

namespace {

constexpr int kSheets = 60;
constexpr int kImages = 237;  // + page, two frames, sheets = 300 parts
constexpr std::size_t kArchiveBytes = 20 * 1024 * 1024;

std::string base64_lines(std::size_t encoded_length, unsigned seed) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(encoded_length + encoded_length / 38);
  unsigned x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < encoded_length; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(kAlphabet[(x >> 16) & 63]);
    if (i % 76 == 75) out += "\r\n";
  }
  return out;
}

std::string image_location(int i) { return "https://example.com/img/picture" + std::to_string(i) + ".png"; }

// Each image is named once: by the page, by a frame or by a style sheet.
std::string make_archive() {
  const std::size_t image_encoded = (kArchiveBytes - 400 * 1024) / kImages / 4 * 4;
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>Saved</title>";
  for (int s = 0; s < kSheets; ++s) page += "<link rel=stylesheet href=\"css/sheet" + std::to_string(s) + ".css\">";
  page += "<style>body { background: url('img/picture0.png') }</style></head><body>";
  page += "<iframe src=\"frames/one.html\"></iframe><iframe src=\"frames/two.html\"></iframe>";
  std::string frames[2];
  std::string sheets[kSheets];
  for (int i = 1; i < kImages; ++i) {
    const std::string ref = "/img/picture" + std::to_string(i) + ".png";
    if (i % 4 == 0) sheets[i % kSheets] += ".c" + std::to_string(i) + " { background: url(" + ref + ") }\n";
    else if (i % 4 == 1) frames[i % 2] += "<p>frame text</p><img src=\"" + ref + "\" alt=x>";
    else page += "<p>Some paragraph text around the picture.</p><img src=\"" + ref + "\" srcset=\"" + ref + " 2x\">";
  }
  page += "</body></html>";
  std::string out =
      "From: <Saved by Blink>\r\nSubject: Saved\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related; type=\"text/html\"; boundary=\"----MultipartBoundary--abc\"\r\n\r\n";
  const auto part = [&](const std::string& type, const std::string& location, const std::string& encoding,
                        const std::string& body) {
    out += "------MultipartBoundary--abc\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: " + encoding +
           "\r\nContent-Location: " + location + "\r\n\r\n" + body + "\r\n";
  };
  part("text/html", "https://example.com/", "8bit", page);
  part("text/html", "https://example.com/frames/one.html", "8bit", frames[0]);
  part("text/html", "https://example.com/frames/two.html", "8bit", frames[1]);
  for (int s = 0; s < kSheets; ++s)
    part("text/css", "https://example.com/css/sheet" + std::to_string(s) + ".css", "8bit", sheets[s]);
  for (int i = 0; i < kImages; ++i)
    part("image/png", image_location(i), "base64", base64_lines(image_encoded, static_cast<unsigned>(i)));
  out += "------MultipartBoundary--abc--\r\n";
  return out;
}

const std::string& archive() {
  static const std::string a = make_archive();
  return a;
}

void BM_MhtmlToHtml(benchmark::State& state) {
  for (auto _ : state) {
    auto html = calyra_mhtml::mhtml_to_html(archive());
    if (!html) state.SkipWithError(html.error().display().c_str());
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive().size()));
}

void BM_GMimeParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(archive().data(), archive().size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    benchmark::DoNotOptimize(message);
    if (message) g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive().size()));
}

BENCHMARK(BM_MhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMimeParseOnly)->Unit(benchmark::kMillisecond);

class TimeCapture : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  g_mime_init();
  benchmark::Initialize(&argc, argv);
  std::printf("archive: %zu bytes, %d parts\n", archive().size(), 3 + kSheets + kImages);
  TimeCapture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.times["BM_MhtmlToHtml"];
  const double baseline = reporter.times["BM_GMimeParseOnly"];
  if (ours > 0 && baseline > 0)
    std::printf("mhtml_to_html / GMime parse alone: %.2fx (target <= 3x)\n", ours / baseline);
  benchmark::Shutdown();
  return 0;
}
