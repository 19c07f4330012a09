// The offline page reader against the MIME parser alone, on two generated
// archives, each converted and parsed by GMime without any conversion in the
// same run: one of 20 MiB and 300 parts (a page, two frames, style sheets and
// images), and a page whose one style block of 8 MiB is full of url( tokens.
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

// A multipart/related message put together part by part, as a browser saves
// a page.
class SavedPage {
 public:
  SavedPage(const std::string& subject, const std::string& boundary) : delimiter_("--" + boundary) {
    out_ = "From: <Saved by Blink>\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"" + boundary +
           "\"\r\n\r\n";
  }
  void part(const std::string& type, const std::string& location, const std::string& encoding,
            const std::string& body) {
    out_ += delimiter_ + "\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: " + encoding +
            "\r\nContent-Location: " + location + "\r\n\r\n" + body + "\r\n";
  }
  std::string finish() && { return std::move(out_) + delimiter_ + "--\r\n"; }

 private:
  std::string delimiter_;
  std::string out_;
};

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
  SavedPage out("Saved", "----MultipartBoundary--abc");
  out.part("text/html", "https://example.com/", "8bit", page);
  out.part("text/html", "https://example.com/frames/one.html", "8bit", frames[0]);
  out.part("text/html", "https://example.com/frames/two.html", "8bit", frames[1]);
  for (int s = 0; s < kSheets; ++s)
    out.part("text/css", "https://example.com/css/sheet" + std::to_string(s) + ".css", "8bit", sheets[s]);
  for (int i = 0; i < kImages; ++i)
    out.part("image/png", image_location(i), "base64", base64_lines(image_encoded, static_cast<unsigned>(i)));
  return std::move(out).finish();
}

constexpr std::size_t kStyleBlockBytes = 8 * 1024 * 1024;
constexpr int kIcons = 16;

// One page whose style block holds 8 MiB of rules, each with a url( token in
// one of the three forms; every fourth names one of the archive's small
// icons, the others resources the archive does not hold.
std::string make_style_block_archive() {
  std::string sheet;
  sheet.reserve(kStyleBlockBytes + 128);
  for (int rule = 0; sheet.size() < kStyleBlockBytes; ++rule) {
    const std::string n = std::to_string(rule);
    const std::string ref = rule % 4 == 0 ? "/icons/icon" + std::to_string(rule / 4 % kIcons) + ".png"
                                          : "/missing/picture" + n + ".png";
    const std::string token = rule % 3 == 0   ? "url(" + ref + ")"
                              : rule % 3 == 1 ? "url(\"" + ref + "\")"
                                              : "url( '" + ref + "' )";
    sheet += ".r" + n + " { background: " + token + " no-repeat }\n";
  }
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Styled</title><style>" +
                           sheet + "</style></head><body><p class=r0>Styled text.</p></body></html>";
  SavedPage out("Styled", "----MultipartBoundary--def");
  out.part("text/html", "https://example.com/styled.html", "8bit", page);
  for (int i = 0; i < kIcons; ++i)
    out.part("image/png", "https://example.com/icons/icon" + std::to_string(i) + ".png", "base64",
             base64_lines(128, static_cast<unsigned>(1000 + i)));
  return std::move(out).finish();
}

const std::string& archive() {
  static const std::string a = make_archive();
  return a;
}

const std::string& style_block_archive() {
  static const std::string a = make_style_block_archive();
  return a;
}

void convert(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto html = calyra_mhtml::mhtml_to_html(bytes);
    if (!html) state.SkipWithError(html.error().display().c_str());
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void parse_only(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    benchmark::DoNotOptimize(message);
    if (message) g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_MhtmlToHtml(benchmark::State& state) { convert(state, archive()); }
void BM_GMimeParseOnly(benchmark::State& state) { parse_only(state, archive()); }
void BM_StyleBlockMhtmlToHtml(benchmark::State& state) { convert(state, style_block_archive()); }
void BM_StyleBlockGMimeParseOnly(benchmark::State& state) { parse_only(state, style_block_archive()); }

BENCHMARK(BM_MhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMimeParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBlockMhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBlockGMimeParseOnly)->Unit(benchmark::kMillisecond);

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
  std::printf("style block archive: %zu bytes, %d parts\n", style_block_archive().size(), 1 + kIcons);
  TimeCapture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* label, const char* ours, const char* baseline) {
    const double a = reporter.times[ours], b = reporter.times[baseline];
    if (a > 0 && b > 0) std::printf("%s: mhtml_to_html / GMime parse alone: %.2fx (target <= 1.5x)\n", label, a / b);
  };
  ratio("archive", "BM_MhtmlToHtml", "BM_GMimeParseOnly");
  ratio("style block archive", "BM_StyleBlockMhtmlToHtml", "BM_StyleBlockGMimeParseOnly");
  benchmark::Shutdown();
  return 0;
}
