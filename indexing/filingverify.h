#pragma once
// Reading a filed image back before anything relies on it.
#include <QSize>
#include <QString>

// The page count of an image file (0 when the file does not exist). Throws Error
// when the file cannot be read as an image.
int FiledPageCount(const QString& path);

// Opens path as an image and checks that it holds expectedPages pages and that
// its last page is pageSize pixels. Throws Error when it does not.
void VerifyFiledImage(const QString& path, int expectedPages, const QSize& pageSize);
