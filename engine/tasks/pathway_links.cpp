#include "engine/tasks/pathway_links.h"

#include <cstdio>
#include <cstring>

PathwayLinkBlock PathwayLinks;
PathwayLinkPreferences PathwayLinkSettings;

namespace {

void copyField(char* field, const std::string& text) {
  std::snprintf(field, kLinkTextSize, "%s", text.c_str());
}

const std::string* baseFor(int index, const std::string& local, const std::string& intranet,
                           const std::string& server) {
  switch (index) {
    case 0:
    case 2:
      return &local;
    case 1:
      return &intranet;
    case 3:
      return &server;
    default:
      return nullptr;
  }
}

// Bytes other than letters, digits and "-._~" as %XX, so a key cannot add query parts or leave
// the address.
std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A web base gets the key encoded; a local folder gets it as a file name.
std::string Joined(const std::string& base, const std::string& key) {
  return base + (base.find("://") != std::string::npos ? PercentEncoded(key) : key);
}

}  // namespace

std::string PathwayKey(const std::string& identifier) {
  std::string key = identifier;
  size_t at = key.rfind('\\');
  if (at != std::string::npos) key = key.substr(at + 1);
  at = key.rfind('/');
  if (at != std::string::npos) key = key.substr(at + 1);
  at = key.find("from");
  // Past "from" and the character after it (normally a blank).
  if (at != std::string::npos) key = at + 5 <= key.size() ? key.substr(at + 5) : std::string();
  return key;
}

int MakeMPWLink() {
  const std::string key = PathwayKey(PathwayLinks.identifier);
  const PathwayLinkPreferences& p = PathwayLinkSettings;
  if (const std::string* base = baseFor(p.mpwIndex, p.mpwLocal, p.mpwIntranet, p.mpwFromServer))
    copyField(PathwayLinks.diagramAddress, Joined(*base, key));
  copyField(PathwayLinks.pathwayPageAddress,
            p.pathwayDatabaseHost + "/WIT2/CGI/pw.cgi?org=MT&pw=" + PercentEncoded(key));
  return 0;
}

int MakeEMPLink() {
  const PathwayLinkPreferences& p = PathwayLinkSettings;
  if (const std::string* base = baseFor(p.empIndex, p.empLocal, p.empIntranet, p.empFromServer))
    copyField(PathwayLinks.enzymeAddress, Joined(*base, PathwayLinks.identifier));
  return 0;
}
