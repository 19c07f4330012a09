// The offline page reader against the least work its task needs, in the
// same run:
// - a corpus of archives saved by chromium (bench/capture_mhtml.mjs makes it
//   into build/bench/mhtml-corpus, or the folder QIRO_MHTML_CORPUS names),
//   each converted and parsed by GMime without any conversion;
// - a page whose one style block of 8 MiB is full of url( tokens, converted
//   and scanned by PCRE2's compiled code with the reader's two CSS patterns
//   alone (finding every match, replacing nothing): GMime's parse of one
//   part is next to nothing, so it is no baseline there;
// - a generated archive of 20 MiB and 300 parts (a page, two frames, style
//   sheets and images) against GMime's parse.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

// pcre2.h requires this before it is included; 8 maps the unsuffixed pcre2_ names to the library
// for byte strings, which is what std::string holds.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calyra_mhtml/convert.h"

namespace {

constexpr int kSheets = 60;
constexpr int kImages = 237;  // + page, two frames, sheets = 300 parts
// Sets the size of the image text only roughly: line breaks and part headers come on top of it.
constexpr std::size_t kArchiveBytes = 20 * 1024 * 1024;

// Pseudo-random base64 text, the same for a given seed on each run, so timings compare like with
// like. The length counts characters before line breaks; a multiple of 4 without padding decodes
// to three quarters as many bytes.
std::string base64_lines(std::size_t encoded_length, unsigned seed) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // A CRLF after each 76 characters adds 2 bytes per 76, or 1 per 38, so the string does not grow
  // while it is filled.
  out.reserve(encoded_length + encoded_length / 38);
  unsigned x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < encoded_length; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes six bits from the upper half of the state, because the low bits of such a generator
    // repeat after short periods. The unsigned arithmetic wraps by definition.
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
  // The body goes in as given: the caller must already have encoded it as the encoding argument
  // says, and no line in it may start with the delimiter. The CRLF after the body belongs to the
  // next delimiter line, not to the content.
  void part(const std::string& type, const std::string& location, const std::string& encoding,
            const std::string& body) {
    out_ += delimiter_ + "\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: " + encoding +
            "\r\nContent-Location: " + location + "\r\n\r\n" + body + "\r\n";
  }
  // Callable on an rvalue only, since it moves the text out and leaves the object used up. The two
  // extra dashes mark the last delimiter, which ends the multipart body.
  std::string finish() && { return std::move(out_) + delimiter_ + "--\r\n"; }

 private:
  std::string delimiter_;
  std::string out_;
};

std::string image_location(int i) { return "https://example.com/img/picture" + std::to_string(i) + ".png"; }

// Each image is named once: by the page, by a frame or by a style sheet.
std::string make_archive() {
  // Leaves 400 KiB for the text parts and shares the rest among the images, rounded down to whole
  // base64 groups: 20,561,920 / 237 = 86,759, then / 4 * 4 = 86,756 characters, or 65,067 decoded
  // bytes each.
  const std::size_t image_encoded = (kArchiveBytes - 400 * 1024) / kImages / 4 * 4;
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>Saved</title>";
  for (int s = 0; s < kSheets; ++s) page += "<link rel=stylesheet href=\"css/sheet" + std::to_string(s) + ".css\">";
  // Picture 0 is named here, which is why the loop over the images starts at 1.
  page += "<style>body { background: url('img/picture0.png') }</style></head><body>";
  page += "<iframe src=\"frames/one.html\"></iframe><iframe src=\"frames/two.html\"></iframe>";
  std::string frames[2];
  std::string sheets[kSheets];
  for (int i = 1; i < kImages; ++i) {
    // The leading slash makes the reference resolve from the host's root, so the same text reaches
    // image_location(i) from the page, from /frames/ and from /css/.
    const std::string ref = "/img/picture" + std::to_string(i) + ".png";
    if (i % 4 == 0) sheets[i % kSheets] += ".c" + std::to_string(i) + " { background: url(" + ref + ") }\n";
    else if (i % 4 == 1) frames[i % 2] += "<p>frame text</p><img src=\"" + ref + "\" alt=x>";
    else page += "<p>Some paragraph text around the picture.</p><img src=\"" + ref + "\" srcset=\"" + ref + " 2x\">";
  }
  page += "</body></html>";
  // The boundary contains dashes, which the base64 alphabet lacks, so no image body can be taken
  // for a delimiter.
  SavedPage out("Saved", "----MultipartBoundary--abc");
  out.part("text/html", "https://example.com/", "8bit", page);
  out.part("text/html", "https://example.com/frames/one.html", "8bit", frames[0]);
  out.part("text/html", "https://example.com/frames/two.html", "8bit", frames[1]);
  for (int s = 0; s < kSheets; ++s)
    out.part("text/css", "https://example.com/css/sheet" + std::to_string(s) + ".css", "8bit", sheets[s]);
  // The index is the seed, so the images differ from each other. Their bytes are random and not
  // real PNG data; only the declared type says image.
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
  // Stops at the first rule that reaches the size, so the sheet overshoots by less than one rule;
  // the 128 spare bytes reserved above cover that.
  for (int rule = 0; sheet.size() < kStyleBlockBytes; ++rule) {
    const std::string n = std::to_string(rule);
    // Rule 0 names icon0, rule 4 icon1, rule 60 icon15 and rule 64 icon0 again, so each icon is
    // referred to many times. Rule 5 names /missing/picture5.png, which has no part.
    const std::string ref = rule % 4 == 0 ? "/icons/icon" + std::to_string(rule / 4 % kIcons) + ".png"
                                          : "/missing/picture" + n + ".png";
    // The form cycles by 3 and the target by 4, so both kinds of target meet each form within 12
    // rules: rules 0, 4 and 8 name icons unquoted, in double quotes and in single quotes with
    // spaces.
    const std::string token = rule % 3 == 0   ? "url(" + ref + ")"
                              : rule % 3 == 1 ? "url(\"" + ref + "\")"
                                              : "url( '" + ref + "' )";
    sheet += ".r" + n + " { background: " + token + " no-repeat }\n";
  }
  // style_block_sheet finds the sheet by these exact tags, so the style tag must stay without
  // attributes and the rules must not contain a closing tag.
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Styled</title><style>" +
                           sheet + "</style></head><body><p class=r0>Styled text.</p></body></html>";
  SavedPage out("Styled", "----MultipartBoundary--def");
  out.part("text/html", "https://example.com/styled.html", "8bit", page);
  for (int i = 0; i < kIcons; ++i)
    out.part("image/png", "https://example.com/icons/icon" + std::to_string(i) + ".png", "base64",
             base64_lines(128, static_cast<unsigned>(1000 + i)));
  return std::move(out).finish();
}

std::filesystem::path corpus_folder() {
  // The environment variable wins over the folder compiled in.
  if (const char* named = std::getenv("QIRO_MHTML_CORPUS")) return named;
  return QIRO_MHTML_CORPUS_DIR;
}

// The corpus's archives, in name order; none when it was not captured.
const std::vector<std::string>& corpus() {
  // Read from disk at the first call and kept. main makes that call before the benchmarks run, so
  // file reading stays out of the timings.
  static const std::vector<std::string> archives = [] {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty range instead of an
    // exception, and the corpus is then empty.
    for (const auto& entry : std::filesystem::directory_iterator(corpus_folder(), error))
      if (entry.path().extension() == ".mhtml") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& file : files) {
      // Binary mode keeps the CRLF line ends and the byte counts as saved.
      std::ifstream in(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out.push_back(bytes.str());
    }
    return out;
  }();
  return archives;
}

std::size_t corpus_bytes() {
  std::size_t total = 0;
  for (const auto& a : corpus()) total += a.size();
  return total;
}

const std::string& archive() {
  static const std::string a = make_archive();
  return a;
}

const std::string& style_block_archive() {
  static const std::string a = make_style_block_archive();
  return a;
}

// The sheet of the style block archive, as the reader's CSS passes see it.
const std::string& style_block_sheet() {
  static const std::string sheet = [] {
    const std::string& a = style_block_archive();
    // 7 is the length of the opening tag. The page part is 8bit, so its text stands in the archive
    // unchanged and can be cut out without decoding.
    const std::size_t begin = a.find("<style>") + 7;
    return a.substr(begin, a.find("</style>") - begin);
  }();
  return sheet;
}

// Times the whole conversion of one archive; the result is also destroyed inside the loop, so
// freeing it counts.
void convert(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto html = calyra_mhtml::mhtml_to_html(bytes);
    if (!html) state.SkipWithError(html.error().display().c_str());
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Builds the message tree and drops it. Part bodies stay in their transfer encoding, so no base64
// decoding is in this baseline.
void gmime_parse(const std::string& bytes) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  benchmark::DoNotOptimize(message);
  // Construction gives null when it fails, and g_object_unref must not be called on null.
  if (message) g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
}

void parse_only(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) gmime_parse(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// A bare scan: every match of each pattern, left to right, as the reader's
// passes find them, with the reader's compile options and no replacement.
class BareScan {
 public:
  explicit BareScan(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    // Aborts when the pattern does not compile or JIT is unavailable: count calls the compiled
    // code directly and has no interpreter to fall back on.
    if (!code_ || pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) std::abort();
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    // Starts at 32 KiB and may grow to 64 MiB. With the null callback below, the context uses this
    // very stack, so it must live as long as matching goes on.
    stack_ = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(context_, nullptr, stack_);
    // count ends at any negative result, so a match limit hit midway would look like the end of
    // the matches and make the baseline too fast.
    pcre2_set_match_limit(context_, UINT32_MAX);
    pcre2_set_depth_limit(context_, UINT32_MAX);
  }
  ~BareScan() {
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  std::size_t count(const std::string& text) {
    std::size_t matches = 0;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    for (PCRE2_SIZE at = 0; at <= text.size();) {
      // Negative covers both no further match and an error; either one ends the scan.
      if (pcre2_jit_match(code_, subject, text.size(), at, 0, data_, context_) < 0) break;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
      ++matches;
      // Continues at the end of the match, so matches do not overlap: one over bytes 20 to 44
      // resumes at 44. An empty match moves on by one byte, or the loop would find it forever.
      at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    return matches;
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  pcre2_jit_stack* stack_;
};

void BM_StyleBlockPcre2CssScan(benchmark::State& state) {
  // The reader's two CSS patterns, as written there.
  BareScan urls(R"re((?i)\burl\(\s*(?:"([^"]*)"|'([^']*)'|([^'")\s]+))\s*\))re");
  // The generated sheet has no @import, so this pattern finds nothing and its cost is one full
  // walk over the text.
  BareScan imports(R"re((?i)@import\s+(?:"([^"]*)"|'([^']*)'))re");
  const std::string& sheet = style_block_sheet();
  for (auto _ : state) {
    std::size_t found = urls.count(sheet) + imports.count(sheet);
    benchmark::DoNotOptimize(found);
  }
  // Counts the sheet once per iteration although two patterns walk it, so the rate is for the
  // pair.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}

void BM_CorpusMhtmlToHtml(benchmark::State& state) {
  // Without a corpus the benchmark is reported as skipped and the others still run.
  if (corpus().empty()) return state.SkipWithError("no corpus: node bench/capture_mhtml.mjs build/bench/mhtml-corpus");
  for (auto _ : state)
    for (const auto& bytes : corpus()) {
      auto html = calyra_mhtml::mhtml_to_html(bytes);
      if (!html) state.SkipWithError(html.error().display().c_str());
      benchmark::DoNotOptimize(html);
    }
  // One iteration is a pass over the entire corpus, hence the sum of the sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}

void BM_CorpusGMimeParseOnly(benchmark::State& state) {
  if (corpus().empty()) return state.SkipWithError("no corpus: node bench/capture_mhtml.mjs build/bench/mhtml-corpus");
  for (auto _ : state)
    for (const auto& bytes : corpus()) gmime_parse(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}

// The archive is an argument, so it is ready before the timed loop starts even if this is its
// first use.
void BM_MhtmlToHtml(benchmark::State& state) { convert(state, archive()); }
void BM_GMimeParseOnly(benchmark::State& state) { parse_only(state, archive()); }
void BM_StyleBlockMhtmlToHtml(benchmark::State& state) { convert(state, style_block_archive()); }
void BM_StyleBlockGMimeParseOnly(benchmark::State& state) { parse_only(state, style_block_archive()); }

// main looks times up by these names and divides them, so both sides of a ratio need the same
// unit. Options that extend the reported name, such as Iterations, would make the lookup miss.
BENCHMARK(BM_CorpusMhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusGMimeParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBlockMhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBlockPcre2CssScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBlockGMimeParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MhtmlToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMimeParseOnly)->Unit(benchmark::kMillisecond);

// Prints as the console reporter does and also keeps each run's time per iteration, in the
// benchmark's unit, for the ratios in main.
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
  // GMime must be initialised before its first use.
  g_mime_init();
  benchmark::Initialize(&argc, argv);
  // These printed sizes also force the corpus and both generated archives into being before
  // anything is timed.
  std::printf("chromium corpus: %zu archives, %zu bytes, in %s\n", corpus().size(), corpus_bytes(),
              corpus_folder().c_str());
  std::printf("style block archive: %zu bytes, %d parts, a sheet of %zu bytes\n", style_block_archive().size(),
              1 + kIcons, style_block_sheet().size());
  std::printf("generated archive: %zu bytes, %d parts\n", archive().size(), 3 + kSheets + kImages);
  TimeCapture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* label, const char* ours, const char* baseline, const char* target) {
    // A name that did not run, for example because of a filter, is inserted as 0, and the check
    // below then leaves its line out and avoids dividing by zero.
    const double a = reporter.times[ours], b = reporter.times[baseline];
    if (a > 0 && b > 0) std::printf("%s: %.2fx (target %s)\n", label, a / b, target);
  };
  // The targets are printed text only: a missed one does not change the exit code.
  ratio("chromium corpus: mhtml_to_html / GMime parse alone", "BM_CorpusMhtmlToHtml", "BM_CorpusGMimeParseOnly",
        "<= 2x");
  ratio("style block archive: mhtml_to_html / PCRE2 JIT scan of its sheet with the CSS patterns",
        "BM_StyleBlockMhtmlToHtml", "BM_StyleBlockPcre2CssScan", "<= 1.5x");
  ratio("style block archive: mhtml_to_html / GMime parse alone", "BM_StyleBlockMhtmlToHtml",
        "BM_StyleBlockGMimeParseOnly", "none: no baseline for one part");
  ratio("generated archive: mhtml_to_html / GMime parse alone", "BM_MhtmlToHtml", "BM_GMimeParseOnly", "<= 1.5x");
  benchmark::Shutdown();
  return 0;
}
