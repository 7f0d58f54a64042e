// SPDX-License-Identifier: MIT
#include "typing/package.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace dovetta::typing {
namespace {

// Builds a zip archive in memory from the parts of a keyboard package. The metadata is made first
// as JSON and becomes a member itself, beside the keyboard, the welcome page and the chart. Any
// failure on the way returns an empty array, so a caller never gets half an archive.
QJsonObject described(const QString& text) { return {{QStringLiteral("description"), text}}; }

}  // namespace

QByteArray kmpPackage(const PackageParts& p) {
  // Used both in the metadata and as the member's name, so that the two agree.
  const QString kmxName = p.id + QStringLiteral(".kmx");
  const QJsonObject metadata{
      {QStringLiteral("system"), QJsonObject{{QStringLiteral("keymanDeveloperVersion"), QStringLiteral("16.0.138.0")},
                                             {QStringLiteral("fileVersion"), QStringLiteral("7.0")}}},
      {QStringLiteral("options"), QJsonObject{{QStringLiteral("readmeFile"), QStringLiteral("welcome.htm")}}},
      {QStringLiteral("info"), QJsonObject{{QStringLiteral("name"), described(p.name)},
                                           {QStringLiteral("version"), described(p.version)},
                                           {QStringLiteral("copyright"), described(p.copyright)},
                                           {QStringLiteral("author"), described(p.author)}}},
      {QStringLiteral("files"),
       QJsonArray{QJsonObject{{QStringLiteral("name"), kmxName}, {QStringLiteral("description"), QStringLiteral("Keyboard ") + p.name}},
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("welcome.htm")}, {QStringLiteral("description"), QStringLiteral("Welcome")}},
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("chart.png")}, {QStringLiteral("description"), QStringLiteral("The keys")}},
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("kmp.json")}, {QStringLiteral("description"), QStringLiteral("Package information")}}}},
      {QStringLiteral("keyboards"),
       QJsonArray{QJsonObject{{QStringLiteral("name"), p.name},
                              {QStringLiteral("id"), p.id},
                              {QStringLiteral("version"), p.version},
                              {QStringLiteral("languages"),
                               QJsonArray{QJsonObject{{QStringLiteral("name"), p.languageName}, {QStringLiteral("id"), p.language}}}}}}},
  };
  // The names here must match the "files" list above: a new member needs an entry in both.
  const std::pair<QString, QByteArray> members[] = {
      {QStringLiteral("kmp.json"), QJsonDocument(metadata).toJson()},
      {kmxName, p.kmx},
      {QStringLiteral("welcome.htm"), p.welcome},
      {QStringLiteral("chart.png"), p.chart},
  };
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    // The archive writes into the buffer through a pointer, so the buffer is declared outside this
    // block and outlives it.
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) return {};
    for (const auto& [name, data] : members) {
      QuaZipFile file(&zip);
      // A write that takes fewer bytes than given, or returns -1, counts as a failure just as a
      // failed open does.
      if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED) || file.write(data) != data.size()) return {};
      file.close();
      // close() returns nothing; an error in finishing the member shows only here. Each member is
      // closed before the next is opened, as a zip is written one entry at a time.
      if (file.getZipError() != ZIP_OK) return {};
    }
    // Closing writes the zip's central directory, without which readers find no members, so it
    // must come before the bytes are taken and has its own check.
    zip.close();
    if (zip.getZipError() != ZIP_OK) return {};
  }
  return buffer.data();
}

}  // namespace dovetta::typing
