// Fuzz target for the XML reader. Any bytes must give a tree without a crash
// or hang, with the reader's own guarantees: trimmed names, attribute lists
// and end texts, no nameless top-level node, depth within the limit, and
// attribute pairs with a name and a value free of double quotes. Each input
// is read twice: as it is, and spelt out in markup tokens so that even
// random bytes make nested tags, quotes, comments and declarations. Reading
// from a stream one byte at a time must give the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "xml/xml_parse.h"

namespace {

bool Trimmed(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  return s.empty() || (!blank(s.front()) && !blank(s.back()));
}

void Check(const CXMLObject& node, int depth) {
  if (depth > CXMLObject::kMaxDepth) std::abort();
  if (!Trimmed(node.Name) || !Trimmed(node.Attributes) || !Trimmed(node.EndText)) std::abort();
  std::vector<std::pair<std::string, std::string>> pairs;
  node.GetAttributes(&pairs);
  for (const auto& [name, value] : pairs) {
    if (name.empty() || value.empty() || name.find('"') != std::string::npos || value.find('"') != std::string::npos) {
      std::abort();
    }
  }
  for (const auto& child : node.Children) Check(*child, depth + 1);
}

std::string Dump(const CXMLObject& node) {
  std::string out = std::to_string(node.Kind) + '\x01' + node.Name + '\x01' + node.Attributes + '\x01' + node.Text +
                    '\x01' + node.EndText + '\x02';
  for (const auto& child : node.Children) out += Dump(*child);
  return out + '\x03';
}

void ReadAndCheck(const std::string& bytes) {
  CXMLParse document;
  document.LoadBytes(bytes, "fuzz");
  for (const auto& node : document.Root.Children) {
    if (node->Name.empty() && node->Attributes.empty()) std::abort();
    Check(*node, 1);
  }
  // Read one byte per block, the reader sees every byte by itself: the
  // tree must be the same as from the whole buffer.
  if (bytes.empty()) return;
  std::FILE* file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) return;
  CXMLStream stream(file, 1);
  CXMLObject root;
  root.Name = "fuzz";
  root.ParseTopLevel(stream);
  std::fclose(file);
  if (Dump(root) != Dump(document.Root)) std::abort();
}

const char* const kTokens[] = {"<",   ">",  "/",  "?",    "!",   "-",     " ",  "=",  "\"", "'",       "a",
                               "wpt", "\n", "\t", "<!--", "-->", "<?xml", "?>", "</", "/>", "x=\"1\"", "\0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAndCheck(std::string(reinterpret_cast<const char*>(data), size));
  std::string spelt;
  for (size_t i = 0; i < size; ++i) {
    const char* token = kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
    if (*token == '\0') {
      spelt.push_back('\0');
    } else {
      spelt += token;
    }
  }
  ReadAndCheck(spelt);
  return 0;
}
