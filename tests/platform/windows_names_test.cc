#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace brimvale {
namespace {

TEST(WindowsNames, PlainNamesAndTheNamesWindowsReadsMoreInto) {
  for (const char* plain : {"KELDLNK", "FILE12", "ttymap", "Brimvale.Log", "a b", "CONSOLE", "NULL",
                            "COM10", "LPT", ".hidden", "x.CON", "\xe9t\xe9"}) {
    EXPECT_TRUE(IsPlainWindowsName(plain)) << plain;
  }
  const std::string refused[] = {"",          ".",           "..",
                                 "...",       "name.",       "name ",
                                 "C:",        "file:stream", "FILE12::$DATA",
                                 "a*",        "a?",          "a\"b",
                                 "a<b",       "a>b",         "a|b",
                                 "a/b",       "a\\b",        std::string("a\0b", 3),
                                 "tab\there", "CON",         "con",
                                 "Nul",       "aux.txt",     "PRN .log",
                                 "COM1",      "lpt9.x",      "COM0",
                                 "CONIN$",    "conout$.txt", "COM\xb9",
                                 "LPT\xb3"};
  for (const std::string& name : refused) EXPECT_FALSE(IsPlainWindowsName(name)) << name;
}

TEST(WindowsNames, SharePathsAreCheckedInEveryName) {
  EXPECT_EQ(CheckedWindowsSharePath("\\\\host1\\KELDLNK\\D1\\FILE12"),
            "\\\\host1\\KELDLNK\\D1\\FILE12");
  EXPECT_EQ(CheckedWindowsSharePath("\\\\host1\\KELDLNK\\"), "\\\\host1\\KELDLNK\\");
  for (const char* refused : {
           "\\\\?\\C:\\Windows\\win.ini",          // the device namespace
           "\\\\?\\UNC\\host1\\KELDLNK\\x",        // the same, spelled for a share
           "\\\\.\\PhysicalDrive0",                // a device
           "\\\\.\\pipe\\x",                       //
           "\\\\host1\\KELDLNK\\C:\\x",            // a drive inside
           "\\\\host1\\KELDLNK\\D1\\FILE12:evil",  // an alternate data stream
           "\\\\host1\\KELDLNK\\NUL",              // a device in any folder
           "\\\\host1\\KELDLNK\\D1\\com1.dat",     //
           "\\\\host1\\KELDLNK\\..\\..\\x",        // out of the share
           "\\\\host1\\KELDLNK\\.. \\x",           // ".. " is ".." to Windows
           "\\\\host1\\KELDLNK\\D1\\*",            // a wildcard
           "\\\\C:\\KELDLNK\\",                    // a drive as the server
           "\\\\host1\\CON\\",                     // a device as the share
           "\\\\\\KELDLNK\\",                      // no server
           "C:\\KELDLNK\\x",                       // no share path at all
       }) {
    EXPECT_EQ(CheckedWindowsSharePath(refused), std::nullopt) << refused;
  }
}

TEST(WindowsNames, ShareRootMapping) {
  EXPECT_EQ(MapWindowsSharePath("D:\\hosts", "\\\\srv\\KELDLNK\\D1\\FILE12"),
            "D:\\hosts\\srv\\KELDLNK\\D1\\FILE12");
  EXPECT_EQ(MapWindowsSharePath("D:\\hosts\\", "\\\\srv\\KELDLNK\\"), "D:\\hosts\\srv\\KELDLNK");
  EXPECT_EQ(MapWindowsSharePath("D:\\hosts", "\\\\srv\\KELDLNK\\\\D1\\FILE12"),
            "D:\\hosts\\srv\\KELDLNK\\D1\\FILE12");
  EXPECT_EQ(MapWindowsSharePath("D:/hosts/", "\\\\srv\\CATCON\\Brimvale.Log"),
            "D:/hosts\\srv\\CATCON\\Brimvale.Log");
  EXPECT_EQ(MapWindowsSharePath("\\\\fileserver\\copies", "\\\\srv\\KELDLNK\\ttymap"),
            "\\\\fileserver\\copies\\srv\\KELDLNK\\ttymap")
      << "a copy of a host may itself be on a share";
  EXPECT_EQ(MapWindowsSharePath("", "\\\\srv\\KELDLNK\\ttymap"), std::nullopt);
  EXPECT_EQ(MapWindowsSharePath("D:\\hosts", "\\\\srv\\KELDLNK\\..\\..\\x"), std::nullopt);
  EXPECT_EQ(MapWindowsSharePath("D:\\hosts", "\\\\srv\\KELDLNK\\LINKSFILE:x"), std::nullopt);
}

}  // namespace
}  // namespace brimvale
