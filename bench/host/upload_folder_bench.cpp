// Figures for the upload-folder commands on real files in a temporary folder:
//  - import_revision over 1,000 uploads, and its ratio to a plain stat of the same files;
//  - read_imports over 20 uploads of 10 MB (photos as base64 text): MB/s from files to reply;
//  - delete_imported_inspection over the same uploads: MB/s rewritten (each file flushed).
#include "host/delete_imported_inspection.hpp"
#include "host/import_revision.hpp"
#include "host/read_imports.hpp"
#include "json/json_io.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parser.hpp>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quartela::host;
namespace json = quartela::json;

namespace {

// mkdtemp fills in XXXXXX in place and creates the folder; any failure aborts.
fs::path make_temp_folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// The temporary stream is flushed and closed when the statement ends, so the file is complete on
// return.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A random base64 photo of about `size` characters.
std::string photo_data_url(std::size_t size, std::mt19937& random) {
    // mt19937 yields 32-bit values and 2^32 is a multiple of 64, so random() % 64 picks each
    // character equally often; the result holds size characters after the data URL prefix.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string url = "data:image/jpeg;base64,";
    url.reserve(size + url.size());
    for (std::size_t i = 0; i < size; ++i) url.push_back(kAlphabet[random() % 64]);
    return url;
}

// One upload as the sync server stores it: about 10 MB, mostly ten 1 MB photos.
std::string upload_packet(int index, std::mt19937& random) {
    boost::json::array photos;
    for (int p = 0; p < 10; ++p) {
        photos.push_back(boost::json::object{{"id", "photo-" + std::to_string(p)},
                                             {"name", "Cuisine \xC3\xA9vier"},
                                             {"createdAt", "2025-01-15T10:00:00.000Z"},
                                             {"dataUrl", photo_data_url(1'000'000, random)},
                                             {"planPosition", boost::json::object{{"x", 0.25}, {"y", 0.75}, {"page", 0}}}});
    }
    boost::json::array observations;
    observations.push_back(boost::json::object{{"id", "obs-1"}, {"item", "Murs"}, {"condition", "Bon"},
                                               {"comment", "RAS"}, {"photos", photos}, {"confirmed", true}});
    boost::json::object inspection{{"id", "insp-" + std::to_string(index)},
                                   {"kind", "Entr\xC3\xA9" "e"},
                                   {"status", "Termin\xC3\xA9"},
                                   {"rooms", boost::json::array{}},
                                   {"observations", observations}};
    boost::json::object data{{"packetId", "packet-" + std::to_string(index)},
                             {"inspections", boost::json::array{inspection}},
                             {"properties", boost::json::array{}}};
    boost::json::object packet{{"data", data}, {"exportedAt", "2025-01-15T10:00:00.000Z"}};
    return json::write_sorted(packet);
}

// Built on first use through large_uploads(): 20 packets from seed 42, about 200 MB on disk; bytes
// sums the file sizes for the throughput figures. The destructor runs at program exit and removes
// the folder.
struct LargeUploads {
    fs::path folder = make_temp_folder("quartela-bench-uploads");
    std::uint64_t bytes = 0;
    LargeUploads() {
        std::mt19937 random(42);
        for (int i = 0; i < 20; ++i) {
            std::string content = upload_packet(i, random);
            bytes += content.size();
            write_file(folder / ("packet-" + std::to_string(i) + "-device.json"), content);
        }
    }
    ~LargeUploads() { fs::remove_all(folder); }
};

// A function-local static, so only benchmarks that call it pay for writing the files, and both
// that do share one folder.
LargeUploads& large_uploads() {
    static LargeUploads uploads;
    return uploads;
}

// 1,000 small packets with no inspections, so the stat-bound benchmarks measure file count rather
// than file size.
struct ManyUploads {
    fs::path folder = make_temp_folder("quartela-bench-many");
    std::vector<fs::path> files;
    ManyUploads() {
        for (int i = 0; i < 1000; ++i) {
            files.push_back(folder / ("packet-" + std::to_string(i) + "-device.json"));
            write_file(files.back(), R"({"data":{"inspections":[]},"exportedAt":"2025-01-15T10:00:00.000Z"})");
        }
    }
    ~ManyUploads() { fs::remove_all(folder); }
};

ManyUploads& many_uploads() {
    static ManyUploads uploads;
    return uploads;
}

// Best of 20 timed passes over the 1,000 files; the minimum keeps one slow pass from inflating the
// baseline.
double seconds_per_plain_stat_pass() {
    auto& uploads = many_uploads();
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& file : uploads.files) {
            struct stat info {};
            ::stat(file.c_str(), &info);
            benchmark::DoNotOptimize(info.st_size);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_PlainStat1000(benchmark::State& state) {
    auto& uploads = many_uploads();
    for (auto _ : state) {
        for (const auto& file : uploads.files) {
            struct stat info {};
            ::stat(file.c_str(), &info);
            benchmark::DoNotOptimize(info.st_size);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ImportRevision1000(benchmark::State& state) {
    auto& uploads = many_uploads();
    // Measured before the loop so the baseline's time stays outside the iterations.
    const double stat_pass = seconds_per_plain_stat_pass();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(import_revision_of(uploads.folder));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    // Mean import_revision time over the best plain stat pass: a 2 ms mean against a 0.5 ms pass
    // gives 4.0.
    state.counters["x_plain_stat"] = (total / static_cast<double>(state.iterations())) / stat_pass;
}

void BM_ReadImports20x10MB(benchmark::State& state) {
    auto& uploads = large_uploads();
    std::size_t reply_size = 0;
    for (auto _ : state) {
        std::string reply = read_imports_in(uploads.folder);
        reply_size = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    // Bytes processed are the input files' bytes per iteration, not the reply's; reply_MB reports
    // the last reply's size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * uploads.bytes));
    state.counters["reply_MB"] = static_cast<double>(reply_size) / 1e6;
}

void BM_DeleteImportedInspection20x10MB(benchmark::State& state) {
    auto& uploads = large_uploads();
    // No inspection in the folder has this id (upload_packet makes insp-0 to insp-19), so no
    // iteration removes one and every iteration sees the same inspections.
    for (auto _ : state) delete_imported_inspection_in(uploads.folder, "insp-none");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * uploads.bytes));
}

void BM_ParseAndWriteOneUpload(benchmark::State& state) {
    // Seed 7 gives one fixed 10 MB packet; each iteration parses it and writes it back, so the
    // rate covers both directions.
    std::mt19937 random(7);
    const std::string content = upload_packet(0, random);
    for (auto _ : state) {
        auto value = json::parse_strict(content);
        benchmark::DoNotOptimize(json::write_sorted(value));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

// Ten uploads in one list: about 100 MB of JSON text, mostly long base64 strings.
const std::string& hundred_megabyte_document() {
    // Built once on first call: ten seeded packets joined into a JSON array of about 100 MB,
    // shared by both 100 MB parsers so they read identical text.
    static const std::string document = [] {
        std::mt19937 random(11);
        std::string text = "[";
        for (int i = 0; i < 10; ++i) text += (i == 0 ? "" : ",") + upload_packet(i, random);
        return text + "]";
    }();
    return document;
}

// The program's strict reader on the document.
void BM_ParseStrict100MB(benchmark::State& state) {
    const std::string& document = hundred_megabyte_document();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse_strict(document));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// Boost.JSON's own parser with the strict reader's options, for comparison: it reads numbers
// less exactly in Boost 1.81 and its errors do not say what was being read.
void BM_BoostJsonParser100MB(benchmark::State& state) {
    const std::string& document = hundred_megabyte_document();
    boost::json::parse_options options;
    // Replaces Boost's default nesting limit of 32 with json::MAX_JSON_NESTING.
    options.max_depth = json::MAX_JSON_NESTING;
    for (auto _ : state) {
        // A fresh parser each iteration, so no state carries over from the previous pass; release
        // hands over the finished value.
        boost::json::parser parser({}, options);
        parser.write(document);
        benchmark::DoNotOptimize(parser.release());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

}  // namespace

// UseRealTime reports wall time; MinTime(3) keeps each 200 MB folder benchmark running at least
// three seconds, and the last benchmark reports CPU time.
BENCHMARK(BM_ParseStrict100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoostJsonParser100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainStat1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ImportRevision1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadImports20x10MB)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_DeleteImportedInspection20x10MB)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_ParseAndWriteOneUpload)->Unit(benchmark::kMillisecond);
