/*
 * Checks the splitting of a path into folder, file name and extension, the swapping of an
 * extension and ASCII upper-casing, all as plain string work on literals, with no file touched.
 */
#include "files/FileNameParts.h"

#include <gtest/gtest.h>

struct NameCase {
    const char* Name;
    const char* Path;
    const char* File;
    const char* Ext;
};

// The folder keeps its final slash, so folder and file name joined give the input again.
TEST(FileNameParts, SplitsAtTheLastSeparatorAndDot) {
    const NameCase cases[] = {
        {"/pics/photo.jpg", "/pics/", "photo.jpg", ".jpg"}, {"photo.jpg", "", "photo.jpg", ".jpg"},
        {"/my.pics/photo", "/my.pics/", "photo", ""},       {"/pics/photo.tar.gz", "/pics/", "photo.tar.gz", ".gz"},
        {"/pics/photo.", "/pics/", "photo.", "."},          {"/pics/", "/pics/", "", ""},
        {"/图片/照片.png", "/图片/", "照片.png", ".png"},   {"", "", "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExtractFilePath(c.Name), c.Path);
        EXPECT_EQ(ExtractFileName(c.Name), c.File);
        EXPECT_EQ(ExtractFileExt(c.Name), c.Ext);
    }
}

// A dot in a folder is not an extension: "/opt/q.app/quilto" gets ".ini" appended instead of being
// cut after "/opt/q".
TEST(FileNameParts, ChangeFileExtReplacesOrAppends) {
    EXPECT_EQ(ChangeFileExt("/usr/bin/quilto", ".ini"), "/usr/bin/quilto.ini");
    EXPECT_EQ(ChangeFileExt("/opt/q.app/quilto.bin", ".ini"), "/opt/q.app/quilto.ini");
    EXPECT_EQ(ChangeFileExt("/opt/q.app/quilto", ".ini"), "/opt/q.app/quilto.ini");
}

TEST(FileNameParts, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(AsciiUpperCase("photo.Jpg"), "PHOTO.JPG");
    EXPECT_EQ(AsciiUpperCase("照片.jpeg"), "照片.JPEG");
}
