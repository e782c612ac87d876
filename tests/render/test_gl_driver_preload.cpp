// Which EGL vendor the dispatcher will try first decides whether Mesa's driver is worth loading
// early: the first vendor file of the first folder that has any, in name order.
#include "platform/render/GlDriverPreload.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The two texts share one shape and differ only in library_path, the entry that names the vendor's
// library and so tells Mesa from another.
const char* const kMesa = R"({"file_format_version":"1.0.0","ICD":{"library_path":"libEGL_mesa.so.0"}})";
const char* const kOther = R"({"file_format_version":"1.0.0","ICD":{"library_path":"libEGL_other.so.0"}})";

struct VendorFile {
    const char* folder; // "etc" or "share"
    const char* name;
    const char* text;
};

TEST(GlDriverPreload, MesaCountsOnlyWhenItsFileIsTheFirstTheDispatcherReads) {
    const struct {
        const char* what;
        std::vector<VendorFile> files;
        bool mesaFirst;
    } cases[] = {
        {"no vendor files", {}, false},
        {"another vendor sorted before Mesa",
         {{"share", "50_mesa.json", kMesa}, {"share", "10_other.json", kOther}},
         false},
        {"Mesa sorted before another",
         {{"share", "50_mesa.json", kMesa}, {"share", "60_other.json", kOther}},
         true},
        {"the first folder's vendor wins",
         {{"etc", "90_other.json", kOther}, {"share", "10_mesa.json", kMesa}},
         false},
        {"an empty first folder is passed over", {{"share", "50_mesa.json", kMesa}}, true},
        {"files that are not vendor files are left out",
         {{"share", "00_notes.txt", kOther}, {"share", "50_mesa.json", kMesa}},
         true},
    };
    for (const auto& c : cases) {
        // The folder name carries the test run's seed. All cases use the same path in turn, so
        // each one must start and finish without it.
        const fs::path root =
            fs::temp_directory_path() /
            ("rf-egl-vendors-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // Clears what an aborted run may have left; a stray vendor file in etc would otherwise be
        // read before anything in share.
        fs::remove_all(root);
        fs::create_directories(root / "etc");
        fs::create_directories(root / "share");
        // Files are written in the order listed, which in the second case is 50 before 10, so the
        // expected answer there depends on sorting by name.
        for (const VendorFile& file : c.files) std::ofstream(root / file.folder / file.name) << file.text;
        // The folder called missing is not created by any case: a path that does not exist must be
        // stepped over on the way to share.
        EXPECT_EQ(rf::GlDriverPreload::MesaIsFirstEglVendor({root / "etc", root / "missing", root / "share"}),
                  c.mesaFirst)
            << c.what;
        fs::remove_all(root);
    }
}

} // namespace
