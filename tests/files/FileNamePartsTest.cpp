#include "files/FileNameParts.h"

#include <gtest/gtest.h>

struct NameCase {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
};

TEST(FileNameParts, SplitsAtTheLastSeparatorAndDot) {
    const NameCase cases[] = {
        {"/pics/photo.jpg", "/pics/", "photo.jpg", ".jpg"}, {"photo.jpg", "", "photo.jpg", ".jpg"},
        {"/my.pics/photo", "/my.pics/", "photo", ""},       {"/pics/photo.tar.gz", "/pics/", "photo.tar.gz", ".gz"},
        {"/pics/photo.", "/pics/", "photo.", "."},          {"/pics/", "/pics/", "", ""},
        {"/图片/照片.png", "/图片/", "照片.png", ".png"},   {"", "", "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(FileNameParts, ChangeFileExtReplacesOrAppends) {
    EXPECT_EQ(ChangeFileExt("/usr/bin/quilto", ".ini"), "/usr/bin/quilto.ini");
    EXPECT_EQ(ChangeFileExt("/opt/q.app/quilto.bin", ".ini"), "/opt/q.app/quilto.ini");
    EXPECT_EQ(ChangeFileExt("/opt/q.app/quilto", ".ini"), "/opt/q.app/quilto.ini");
}

TEST(FileNameParts, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(AsciiUpperCase("photo.Jpg"), "PHOTO.JPG");
    EXPECT_EQ(AsciiUpperCase("照片.jpeg"), "照片.JPEG");
}
