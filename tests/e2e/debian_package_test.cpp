// The Debian packages that cpack -G DEB makes from the build: between them the files of
// an install under /usr; zrvl's the packages of every shared library the programs need
// and Unifont's, the project's version, the desktop's files where the machine's triggers
// look, and a zrvl that, installed with dpkg into a root of its own, shows the samples;
// libzrvl1 and libzrvl-dev the library; python3-zrvl the Python module, which imports
// from the files it holds; lintian's verdict on each. Only where dpkg-deb
// exists.
#include "support/install_prefix.h"
#include "support/process.h"

#include "base/version.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class DebianPackage : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/dpkg-deb", X_OK) != 0) GTEST_SKIP() << "no dpkg-deb here";
        const ProcessResult r =
            run_process(ZRVL_CPACK, {"-G", "DEB", "--config", ZRVL_BUILD_DIR "/CPackConfig.cmake", "-B", out.path},
                        {.time_limit = 300});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        for (const std::string& f : files_under(out.path))
            if (f.find('/') == std::string::npos && f.size() > 4 && f.substr(f.size() - 4) == ".deb")
                debs.push_back(out.file(f));
        deb = package_file("zrvl");
        ASSERT_FALSE(deb.empty()) << r.out;
    }

    // The file of the package of that name, or "".
    std::string package_file(const std::string& package) {
        for (const std::string& file : debs)
            if (field("Package", file) == package) return file;
        return "";
    }

    // A control field of the program package, or of the package file given.
    std::string field(const std::string& name, const std::string& file = "") {
        const ProcessResult r = run_process("/usr/bin/dpkg-deb", {"--field", file.empty() ? deb : file, name});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    }

    TempDir out;
    std::vector<std::string> debs;  // every package made
    std::string deb;                // zrvl's
};

// The files a package holds, not its directories, as paths without the leading "./".
std::vector<std::string> package_contents(const std::string& deb) {
    // dpkg-deb --contents lists "perms owner size date time ./path", a link as "./path -> target".
    const ProcessResult contents = run_process("/usr/bin/dpkg-deb", {"--contents", deb});
    EXPECT_EQ(contents.exit_code, 0) << contents.err;
    std::vector<std::string> files;
    for (const std::string& line : lines_of(contents.out)) {
        const std::string path = line.substr(line.find("./") + 2);
        if (line[0] != 'd') files.push_back(path.substr(0, path.find(" -> ")));
    }
    return files;
}

TEST_F(DebianPackage, HoldTheInstalledFilesUnderUsrWithTheProjectsVersion) {
    ASSERT_EQ(debs.size(), 4u);
    std::vector<std::string> packaged;
    for (const std::string& file : debs) {
        EXPECT_EQ(field("Version", file), ZRVL_VERSION) << file;
        EXPECT_NE(field("Description", file), "") << file;
        for (const std::string& f : package_contents(file)) packaged.push_back(f);
    }
    std::sort(packaged.begin(), packaged.end());
    InstallPrefix install;
    std::vector<std::string> installed;
    for (const std::string& f : files_under(install.dir.path)) installed.push_back("usr/" + f);
    EXPECT_EQ(packaged, installed);
}

// The packages that hold the shared libraries the installed programs and the GdkPixbuf
// module load directly.
std::set<std::string> library_packages(const InstallPrefix& install) {
    // dpkg keeps some libraries under /lib and some under /usr/lib: each is looked up by
    // its last two path components, as ldd resolves the names that readelf lists.
    std::set<std::string> patterns;
    std::vector<std::string> objects = {install.path(ZRVL_PIXBUF_LOADERS "/libpixbufloader-zrv.so")};
    for (const std::string& program : installed_programs()) objects.push_back(install.path("bin/" + program));
    for (const std::string& path : objects) {
        const std::string name = std::filesystem::path(path).filename();
        const ProcessResult needed = run_process("/usr/bin/readelf", {"--dynamic", path});
        const ProcessResult resolved = run_process("/usr/bin/ldd", {path});
        EXPECT_EQ(needed.exit_code, 0) << needed.err;
        EXPECT_EQ(resolved.exit_code, 0) << resolved.err;
        for (const std::string& line : lines_of(needed.out)) {
            if (line.find("(NEEDED)") == std::string::npos) continue;
            const size_t open = line.find('[');
            const std::string library = line.substr(open + 1, line.find(']') - open - 1);
            // "\tNAME => PATH (ADDRESS)", or "\tPATH (ADDRESS)" for the dynamic loader.
            std::string file;
            for (const std::string& l : lines_of(resolved.out)) {
                const size_t arrow = l.find(" => ");
                const size_t start = arrow == std::string::npos ? 1 : arrow + 4;
                const std::string where = l.substr(start, l.find(" (") - start);
                if (arrow != std::string::npos ? l.substr(1, arrow - 1) == library
                                               : std::filesystem::path(where).filename() == library)
                    file = where;
            }
            EXPECT_FALSE(file.empty()) << name << " needs " << library;
            if (file.empty()) continue;
            const std::filesystem::path found(file);
            patterns.insert("*/" + (found.parent_path().filename() / found.filename()).string());
        }
    }
    std::vector<std::string> args = {"--search"};
    args.insert(args.end(), patterns.begin(), patterns.end());
    const ProcessResult owners = run_process("/usr/bin/dpkg", args);
    EXPECT_EQ(owners.exit_code, 0) << owners.err;
    // "libpng16-16:amd64: /usr/lib/x86_64-linux-gnu/libpng16.so.16"
    std::set<std::string> packages;
    for (const std::string& line : lines_of(owners.out)) packages.insert(line.substr(0, line.find_first_of(":,")));
    return packages;
}

// The package names of a relationship field ("a (>= 1), b" -> {a, b}).
std::set<std::string> package_names(const std::string& relationships) {
    std::set<std::string> names;
    std::istringstream in(relationships);
    for (std::string item; std::getline(in, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        names.insert(item.substr(0, item.find_first_of(" (")));
    }
    return names;
}

TEST_F(DebianPackage, DependsOnTheLibrariesTheProgramsNeedAndOnUnifontRecommendsBashCompletion) {
    InstallPrefix install;
    std::set<std::string> needed = library_packages(install);
    EXPECT_TRUE(needed.count("libpng16-16"));
    EXPECT_TRUE(needed.count("libgdk-pixbuf-2.0-0"));
    EXPECT_TRUE(needed.count("libgif7"));  // pc98screen record
    if (ZRVL_WITH_VIEWER) {
        EXPECT_TRUE(needed.count("libsdl2-2.0-0"));
    }
    // The glyphs of pc98view's text screen and of pc98screen png --text.
    needed.insert("unifont");
    EXPECT_EQ(package_names(field("Depends")), needed);
    // What loads the completion under share/bash-completion.
    EXPECT_EQ(package_names(field("Recommends")), std::set<std::string>({"bash-completion"}));
}

// The directories whose changes a package's triggers watch ("interest PATH" lines).
std::vector<std::string> trigger_interests(const std::string& triggers) {
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(read_file(triggers))) {
        std::istringstream words(line);
        std::string kind, path;
        if (words >> kind >> path && kind.starts_with("interest")) paths.push_back(path + "/");
    }
    return paths;
}

// dpkg renews the MIME database and GdkPixbuf's loaders' cache when a package puts files
// where shared-mime-info's and GdkPixbuf's triggers look, so that the package needs no
// maintainer script: its MIME entry and module lie there.
TEST_F(DebianPackage, PutsItsFileTypesAndModuleWhereTheMachinesTriggersLook) {
    const std::string info = "/var/lib/dpkg/info/";
    const std::string pixbuf = info + "libgdk-pixbuf-2.0-0:" + field("Architecture") + ".triggers";
    ASSERT_TRUE(file_exists(info + "shared-mime-info.triggers") && file_exists(pixbuf))
        << "scripts/setup installs shared-mime-info and GdkPixbuf";
    const ProcessResult contents = run_process("/usr/bin/dpkg-deb", {"--contents", deb});
    const auto watched = [&](const std::string& file, const std::string& triggers) {
        for (const std::string& path : trigger_interests(triggers))
            if (contents.out.find("." + path + file + "\n") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(watched("zrvl.xml", info + "shared-mime-info.triggers")) << contents.out;
    EXPECT_TRUE(watched("libpixbufloader-zrv.so", pixbuf)) << contents.out;
    const ProcessResult control = run_process("/usr/bin/dpkg-deb", {"--ctrl-tarfile", deb});
    EXPECT_EQ(control.out.find("postinst"), std::string::npos) << "no maintainer script";
}

TEST_F(DebianPackage, ItsThumbnailerRunsThePackagedZrvthumb) {
    const ProcessResult tar = run_process("/usr/bin/dpkg-deb", {"--fsys-tarfile", deb});
    ASSERT_EQ(tar.exit_code, 0) << tar.err;
    const ProcessResult entry =
        run_process("/usr/bin/tar", {"-xO", "./usr/share/thumbnailers/zrvl.thumbnailer"}, {.input = tar.out});
    EXPECT_NE(entry.out.find("\nTryExec=/usr/bin/zrvthumb\nExec=/usr/bin/zrvthumb -s %s %i %o\n"), std::string::npos)
        << entry.out << entry.err;
}

// libzrvl1: the shared library under its soname, known to dpkg-shlibdeps through its shlibs
// file; libzrvl-dev: what a program is built with, for exactly that library.
TEST_F(DebianPackage, LibraryPackagesHoldTheSharedLibraryAndWhatProgramsAreBuiltWith) {
    const std::string library = package_file("libzrvl1"), development = package_file("libzrvl-dev");
    ASSERT_NE(library, "");
    ASSERT_NE(development, "");
    EXPECT_EQ(field("Section", library), "libs");
    const ProcessResult shlibs = run_process("/usr/bin/dpkg-deb", {"--info", library, "shlibs"});
    EXPECT_EQ(shlibs.out, "libzrvl 1 libzrvl1 (= " ZRVL_VERSION ")\n") << shlibs.err;
    const ProcessResult triggers = run_process("/usr/bin/dpkg-deb", {"--info", library, "triggers"});
    EXPECT_EQ(triggers.out, "activate-noawait ldconfig\n") << triggers.err;
    const std::string lib = "usr/" ZRVL_INSTALL_LIBDIR "/";
    const std::vector<std::string> held = package_contents(library);
    EXPECT_EQ(std::count(held.begin(), held.end(), lib + "libzrvl.so.1"), 1);
    EXPECT_EQ(std::count(held.begin(), held.end(), lib + "libzrvl.so"), 0) << "the link to build with is -dev's";
    EXPECT_EQ(package_names(field("Depends", development)), std::set<std::string>({"libzrvl1"}));
    EXPECT_EQ(field("Depends", development), "libzrvl1 (= " ZRVL_VERSION ")");
    const std::vector<std::string> dev = package_contents(development);
    for (const std::string& f : {std::string("usr/include/zrvl/zrvl.h"), lib + "libzrvl.so", lib + "libzrvl.a",
                                 lib + "pkgconfig/zrvl.pc", lib + "cmake/zrvl/zrvlConfig.cmake"})
        EXPECT_EQ(std::count(dev.begin(), dev.end(), f), 1) << f;
    // pkg-config leaves out the flags of a system prefix only when the file names it as such.
    const ProcessResult tar = run_process("/usr/bin/dpkg-deb", {"--fsys-tarfile", development});
    const ProcessResult pc = run_process("/usr/bin/tar", {"-xO", "./" + lib + "pkgconfig/zrvl.pc"}, {.input = tar.out});
    EXPECT_TRUE(pc.out.starts_with("prefix=/usr\n")) << pc.out << pc.err;
    const std::vector<std::string> programs = package_contents(deb);
    for (const std::string& f : programs) EXPECT_EQ(f.find("libzrvl"), std::string::npos) << f;
}

// python3-zrvl: the module where Debian's python3 looks, for the python3 it was built for;
// unpacked, Pillow opens the samples through it.
TEST_F(DebianPackage, PythonPackageHoldsTheModuleThatImportsFromItsFiles) {
    const std::string python = package_file("python3-zrvl");
    ASSERT_NE(python, "");
    EXPECT_EQ(field("Section", python), "python");
    EXPECT_TRUE(field("Depends", python).starts_with("python3 (>= 3.")) << field("Depends", python);
    const std::string module = "usr/lib/python3/dist-packages/zrvl/";
    const std::vector<std::string> held = package_contents(python);
    for (const std::string& f : {module + "__init__.py", module + "__init__.pyi", module + "pillow.py"})
        EXPECT_EQ(std::count(held.begin(), held.end(), f), 1) << f;
    for (const std::string& f : package_contents(deb)) EXPECT_FALSE(f.starts_with("usr/lib/python3")) << f;

    TempDir root;
    ASSERT_EQ(run_process("/usr/bin/dpkg-deb", {"-x", python, root.path}).exit_code, 0);
    std::map<std::string, std::string> env = {{"PYTHONPATH", root.file("usr/lib/python3/dist-packages")}};
    if (*ZRVL_ASAN_RUNTIME)
        env.insert({{"LD_PRELOAD", ZRVL_ASAN_RUNTIME ":" ZRVL_CXX_RUNTIME}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    const ProcessResult opened = run_process(
        "/usr/bin/python3",
        {"-c", "from PIL import Image; import zrvl.pillow; im = Image.open('" ZRVL_SOURCE_DIR "/samples/MIXED.P'); "
               "print(im.mode, im.n_frames, im.size, zrvl.__file__.startswith('" + root.path + "'))"},
        {.env = env, .close_stdin = true});
    EXPECT_EQ(opened.out, "P 3 (640, 400) True\n") << opened.err;
}

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning) {
    ASSERT_EQ(access("/usr/bin/lintian", X_OK), 0) << "no lintian here: scripts/setup installs it";
    std::vector<std::string> args = {"--fail-on", "error,warning"};
    args.insert(args.end(), debs.begin(), debs.end());
    const ProcessResult r = run_process("/usr/bin/lintian", args, {.time_limit = 300});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const std::string& line : lines_of(r.out))
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
}

TEST(DebianChangelog, TheLatestEntryIsTheProjectsVersion) {
    const ProcessResult r = run_process(
        "/usr/bin/dpkg-parsechangelog", {"--file", ZRVL_SOURCE_DIR "/packaging/changelog", "--show-field", "Version"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, ZRVL_VERSION "\n");
}

TEST_F(DebianPackage, InstallsWithDpkgAndItsLoaderShowsTheInstalledSamples) {
    // A root of its own with an empty package database, so that the machine's is never
    // touched; the libraries come from the machine, so their packages need not be there.
    TempDir root;
    for (const char* dir : {"/var", "/var/lib", "/var/lib/dpkg", "/var/lib/dpkg/info", "/var/lib/dpkg/updates"})
        ASSERT_EQ(mkdir((root.path + dir).c_str(), 0755), 0) << dir;
    write_file(root.file("var/lib/dpkg/status"), "");
    const ProcessResult installed = run_process(
        "/usr/bin/dpkg", {"--root=" + root.path, "--force-not-root", "--force-depends", "--install", deb});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    const ProcessResult listed = run_process("/usr/bin/dpkg", {"--root=" + root.path, "--listfiles", "zrvl"});
    EXPECT_NE(listed.out.find("/usr/bin/zrvl\n"), std::string::npos) << listed.out;

    const std::string samples = root.file("usr/share/zrvl/samples");
    const ProcessResult shown = run_process(root.file("usr/bin/zrvl"), {"-I", "*"},
                                            {.cwd = samples, .env = {{"PC98_SCREEN", out.file("screen.dev")}},
                                             .close_stdin = true});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    for (const char* name : {"\"CARD.ZRV\"\n", "\"LANDSCAP.ZRV\"\n", "\"MIXED.P\"\n", "\"TILES.P\"\n"})
        EXPECT_NE(shown.out.find(name), std::string::npos) << name << shown.out;
    EXPECT_NE(shown.out.find("Size     : 640 * 400"), std::string::npos) << shown.out;
}

}  // namespace
