// SPDX-License-Identifier: MIT
// The version record of the program files, read back through the version API as Windows
// Explorer reads it, and their main icon, as Explorer loads it. The files are named by
// ZANTEL_EXE_FILES, separated by ';' (the test script names the i686 and the x86_64 zantel.exe).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Splits the variable at each ';' and drops empty names: "a.exe;;b.exe" gives a.exe, then an empty
// piece at position 0 that is skipped, then b.exe. An unset or empty variable gives an empty list,
// on which both tests skip.
std::vector<std::wstring> ExeFiles() {
    std::vector<std::wstring> Files;
    const wchar_t* List = _wgetenv(L"ZANTEL_EXE_FILES");
    std::wstring Rest = List ? List : L"";
    while (!Rest.empty()) {
        const std::size_t End = Rest.find(L';');
        if (End != 0) Files.push_back(Rest.substr(0, End));
        Rest = End == std::wstring::npos ? L"" : Rest.substr(End + 1);
    }
    return Files;
}

// Holds one file's version block in memory. The pointers Query returns lead into Data, so they are
// good only as long as the record lives.
class VersionRecord {
public:
    explicit VersionRecord(const std::wstring& File) {
        DWORD Handle = 0;
        const DWORD Size = ::GetFileVersionInfoSizeW(File.c_str(), &Handle);
        // A size of 0 means no block could be found; Data stays empty and Present() is false.
        if (Size == 0) return;
        Data.resize(Size);
        if (!::GetFileVersionInfoW(File.c_str(), 0, Size, Data.data())) Data.clear();
    }
    bool Present() const { return !Data.empty(); }

    // The value at Path, or nullptr when there is none.
    const void* Query(const std::wstring& Path, UINT& Length) const {
        // Length is set to 0 first, so a failed query leaves it defined. On success it counts
        // characters for a string value and bytes for the others.
        void* Value = nullptr;
        Length = 0;
        if (!::VerQueryValueW(Data.data(), Path.c_str(), &Value, &Length)) return nullptr;
        return Value;
    }
    // A string value, or "(none)" when the record does not have it.
    std::wstring String(const std::wstring& Table, const std::wstring& Name) const {
        UINT Length = 0;
        const void* Value = Query(L"\\StringFileInfo\\" + Table + L"\\" + Name, Length);
        if (!Value) return L"(none)";
        // A value that exists but is empty gives an empty string, which callers can tell from
        // "(none)".
        return Length == 0 ? std::wstring() : std::wstring(static_cast<const wchar_t*>(Value));
    }

private:
    std::vector<unsigned char> Data;
};

TEST(MainIconTest, EachProgramCarriesItsIconInEverySizeShown) {
    const std::vector<std::wstring> Files = ExeFiles();
    if (Files.empty()) GTEST_SKIP() << "ZANTEL_EXE_FILES names no program file";
    for (const std::wstring& File : Files) {
        SCOPED_TRACE(std::string(File.begin(), File.end()));
        // Mapped as data, the file runs no code and need not match this process's architecture, so
        // one test program can open both the i686 and the x86_64 file.
        HMODULE Module = ::LoadLibraryExW(
            File.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(Module, nullptr);
        EXPECT_NE(::FindResourceW(Module, L"MAINICON", MAKEINTRESOURCEW(14)),
                  nullptr); // RT_GROUP_ICON
        for (const int Size : {16, 32, 48, 256}) {
            // Without LR_SHARED the icon belongs to the test, which destroys it at the end of each
            // pass.
            HANDLE Icon = ::LoadImageW(Module, L"MAINICON", IMAGE_ICON, Size, Size, 0);
            EXPECT_NE(Icon, nullptr) << Size;
            ICONINFO Info{};
            // GetIconInfo hands out new bitmaps that the caller must delete, apart from the icon
            // itself.
            if (Icon && ::GetIconInfo(static_cast<HICON>(Icon), &Info)) {
                // A monochrome icon has no colour bitmap; its mask has the same width, so the
                // check works on either.
                BITMAP Bitmap{};
                ::GetObjectW(Info.hbmColor ? Info.hbmColor : Info.hbmMask, sizeof Bitmap, &Bitmap);
                EXPECT_EQ(Bitmap.bmWidth, Size);
                if (Info.hbmColor) ::DeleteObject(Info.hbmColor);
                if (Info.hbmMask) ::DeleteObject(Info.hbmMask);
            }
            if (Icon) ::DestroyIcon(static_cast<HICON>(Icon));
        }
        ::FreeLibrary(Module);
    }
}

TEST(VersionRecordTest, EachProgramCarriesTheRecord) {
    const std::vector<std::wstring> Files = ExeFiles();
    if (Files.empty()) GTEST_SKIP() << "ZANTEL_EXE_FILES names no program file";
    for (const std::wstring& File : Files) {
        SCOPED_TRACE(std::string(File.begin(), File.end()));
        const VersionRecord Record(File);
        // The queries below read the loaded block, so the test stops here when there is none.
        ASSERT_TRUE(Record.Present()) << "no version record (error " << ::GetLastError() << ")";

        UINT Length = 0;
        const auto* Fixed = static_cast<const VS_FIXEDFILEINFO*>(Record.Query(L"\\", Length));
        ASSERT_NE(Fixed, nullptr);
        EXPECT_EQ(Fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(Fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(Fixed->dwFileVersionLS, 0u);
        EXPECT_EQ(Fixed->dwProductVersionMS, 0x00010000u);
        EXPECT_EQ(Fixed->dwProductVersionLS, 0u);
        EXPECT_EQ(Fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        // One translation: Portuguese (Portugal), code page 1252.
        const auto* Translation =
            static_cast<const WORD*>(Record.Query(L"\\VarFileInfo\\Translation", Length));
        ASSERT_NE(Translation, nullptr);
        // One translation is two WORDs, language and code page, hence 4 bytes; a second pair would
        // make it 8.
        ASSERT_EQ(Length, 4u);
        EXPECT_EQ(Translation[0], 0x0816);
        EXPECT_EQ(Translation[1], 1252);

        // The table's name is the translation in hex: language 0816, then 04E4, which is 1252.
        const std::wstring Table = L"081604E4";
        // These names must be present with an empty value; a missing one would come back as
        // "(none)" and fail.
        for (const wchar_t* Empty : {L"FileDescription", L"InternalName", L"OriginalFilename",
                                     L"ProductName", L"LegalTrademarks"}) {
            SCOPED_TRACE(std::string(Empty, Empty + std::wcslen(Empty)));
            EXPECT_EQ(Record.String(Table, Empty), L"");
        }
        EXPECT_EQ(Record.String(Table, L"FileVersion"), L"1.0.0.0");
        EXPECT_EQ(Record.String(Table, L"ProductVersion"), L"1.0.0.0");
        EXPECT_EQ(Record.String(L"040904B0", L"FileVersion"), L"(none)") << "a second table";
    }
}

} // namespace
