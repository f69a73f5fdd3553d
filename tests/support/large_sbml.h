#pragma once
// An SBML model of one decay whose model element carries an annotation of many empty elements: a
// file of a few megabytes that libSBML takes seconds to parse (every element becomes an XML node,
// and the annotation is copied whole), while its text holds nothing the import reads.

#include <unistd.h>

#include <fstream>
#include <string>

inline std::string SbmlWithLargeAnnotation(int elements) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\">\n"
      "<model id=\"annotated\"><annotation><x:a xmlns:x=\"http://example.org/x\">";
  text.reserve(text.size() + 7 * static_cast<std::size_t>(elements) + 1024);
  for (int k = 0; k < elements; ++k) text += "<x:b/>\n";
  text +=
      "</x:a></annotation>\n"
      "<listOfCompartments><compartment id=\"c\" size=\"1\"/></listOfCompartments>\n"
      "<listOfSpecies><species id=\"A\" compartment=\"c\" initialConcentration=\"1\"/></listOfSpecies>\n"
      "<listOfParameters><parameter id=\"k\" value=\"1\"/></listOfParameters>\n"
      "<listOfReactions><reaction id=\"R\" reversible=\"false\"><listOfReactants><speciesReference "
      "species=\"A\"/></listOfReactants><kineticLaw><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
      "<apply><times/><ci>k</ci><ci>A</ci></apply></math></kineticLaw></reaction></listOfReactions>\n"
      "</model></sbml>\n";
  return text;
}

// The process's resident memory in megabytes: a parse of such a file holds far more than its text.
inline long ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE) / (1 << 20);
}
