#include "network/rate_law_catalogue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/store/model_store.h"
#include "core/util/text_helpers.h"

int CurrentMechanism = 0;

namespace {

RateLawCatalogueRecord* catalogue = nullptr;

class CatalogueExtension : public ModelStoreExtension {
 public:
  bool allocate() override {
    release();
    catalogue = static_cast<RateLawCatalogueRecord*>(std::calloc(1, sizeof(RateLawCatalogueRecord)));
    return catalogue != nullptr;
  }
  void release() override {
    std::free(catalogue);
    catalogue = nullptr;
  }
};

CatalogueExtension extension;

// The parameter comment lines; index 0 unused.
const char* const kComment[] = {
    "",
    ";V\t- limiting rate of the reaction;\n",
    ";Km\t- substrate concentration such that V = V1/2 ;\n",
    ";(Michaelis constant) at zero P.;\n",
    ";V1\t- limiting rate of the forward reaction;\n",
    ";V2\t- limiting rate of the reverse reaction;\n",
    ";Ka\t- substrate concentration such that V = V1/2 ;\n",
    ";Kp\t- product concentration such that V = -V2/2  ;\n",
    ";(Michaelis constant) at zero A.;\n",
    "; (Michaelis constant) at zero P.;\n",
    "; (Michaelis constant) at zero A.;\n",
    ";A05- substrate concentration such that v=V/2;\n",
    ";h\t- Hill coefficient (degree of cooperativity);\n",
    ";Keq- equilibrium constant;\n",
    ";Vf\t- limiting rate of the forward reaction;\n",
    ";Vr\t- limiting rate of the reverse reaction ;\n",
    ";A05- substrate concentration such that v=Vf/2 when P=0;\n",
    ";P05- product concentration such that v=-Vr/2 when A=0;\n",
    ";A05- substrate concentration such that v=Vf/2 when P=0, M=0;\n",
    ";P05- product concentration such that v=-Vr/2 when A=0, M=0;\n",
    ";M05- Modifier (M) concentration that half saturates its bindingg site when A=0, P=0 ;\n",
    ";a\t- binding M effect i <1 M is inhibitor, >1 M is activator;\n",
    ";V\t- limiting rate of the forward reaction;\n",
    ";Km- substrate concentration such that v=V/2 for infinite Ki;\n",
    ";Ki - inhibition constant for the substrate;\n",
    ";Kma- substrate concentration such that v=Vf/2 for infinite Ki and P=0;\n",
    ";Kmp- product concentration such that v=-Vr/2 for infinite Ki and P=0;\n",
    ";Ki - inhibition constant for substrate;\n",
    ";Ksc- dissociation constant of substrate active site;\n",
    ";Ksa - dissociation constant of substrate activation site;\n",
    ";Km-substrate concentration such that V = V1/2 ;\n",
    ";(Michaelis constant) at zero B;\n",
    ";Ki-inhibition constant;\n",
    ";Vf- limiting rate of the forward reaction;\n",
    ";Vr- limiting rate of the forward reaction;\n",
    ";Kma-substrate concentration such that V = V/2 ;\n",
    ";(Michaelis constant) at B=0 and P=0;\n",
    ";Kmp-substrate concentration such that V = V/2 ;\n",
    ";(Michaelis constant) at B=0 and A=0;\n",
    ";Kis-specific (competetive) inhibition constant;\n",
    ";Kic-catalytic (noncompetetive) inhibition constant;\n",
    ";Kb- activation constant(B- Activator);\n",
    ";Kbs- specific activation constant(B- Activator);\n",
    ";Kbc- catalytic activation constant(B- Activator);\n",
    ";Kd- dissociation constant of the elementary ste E+B=EB;\n",
    ";a-ratio of dissociation constant of the elementary step EA+B=EAB over that E+B=EB;\n",
    ";b-ratio of the rate constant of the elementary step EAB->EB+P over EA->E+P;\n",
    ";Ka-dissociation constant of the substrate from the active form of the enzyme;\n",
    ";Kb- dissociation constant of the inhibitor B from the inactive form of the enzyme;\n",
    ";L-equilibrium constant between the active and inactive forms of the enzyme;\n",
    ";n-number of binding sites for the substrate and inhibitor (number of monomers in the enzyme);\n",
    ";Kb- dissociation constant of the inhibitor from enzyme;\n",
    ";n-Hill coefficient for the inhibitor action;\n",
};

// Reference lines: one line each, no leading ";" and no line break.
const char* const kHillReference =
    "Reversible Hill equation: Hofmeyr and Cornish-Bowden, CABIOS 13 (1997) 377-385";
const char* const kAllostericReference =
    "Concerted allosteric model: Monod, Wyman and Changeux, J Mol Biol 12 (1965) 88-118";

struct Entry {
  const char* name;
  const char* templateFile;
  int e, k, s, p;
  std::vector<const char*> constants;
  const char* kinetic;
  const char* elementary;
  const char* viaElementary;
  const char* heading;
  std::vector<int> comments;
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"Mass action law",
       "mass.vmr",
       1,
       1,
       1,
       1,
       {"K1"},
       "VK=K1*A",
       "VE=K1*A;\n",
       "",
       "Default mechanism",
       {}},
      {"Mass action law",
       "mass.vmr",
       1,
       1,
       1,
       1,
       {"K1"},
       "VK=K1*A",
       "VE=K1*A;\n",
       "",
       "Default mechanism",
       {}},
      {"Henri Michaelis Menten",
       "non.vmr",
       2,
       2,
       1,
       1,
       {"V1", "Km"},
       "VK=V1*A/(Km+A);\n",
       "VE=(Et*K1*A)/((K2+A));\n",
       "",
       "",
       {1, 2, 3}},
      {"Reversible Michaelis Menten (Uni-Uni)",
       "ouu.vmr",
       4,
       5,
       1,
       1,
       {"V1", "V2", "Ka", "Kp", "Keq"},
       "Keq=(V1*Kp)/(V2*Ka);\nNUMK=V1*V2*(A-P/Keq);\nDENK=Ka*V2+V2*A+V1*P/Keq;\nVK=NUMK/DENK;\n"
       "VK2=((V1*A/Ka-V2*P/Kp)/(1+A/Ka+P/Kp));\nKeq=V1*Ka/(V2*Kp);\n",
       "VE=(Et*(K1*K3*A-K2*K4*P))/((K2+K3+K1*A+K4*P));\n",
       "V1=K3*Et;\nV2=K2*Et;\nKa=(K2+K3)/K1;\nKp=(K2+K3)/K4;\n",
       "",
       {4, 5, 6, 3, 7, 8}},
      {"Reversible Michaelis Menten (Uni-Uni)",
       "ouiu.vmr",
       4,
       5,
       1,
       1,
       {"V1", "V2", "Ka", "Kp", "Keq"},
       "Keq=K1*K3*K5/(K2*K4*K6);\nNUMK=V1*V2*(A-P/Keq);\nDENK=Ka*V2+V2*A+V1*P/Keq;\nVK=NUMK/DENK;\n",
       "NUME=Et*(K1*K3*K5*A-K2*K4*K6*P);\nDENE=K2*K4+K2*K5+K3*K5+K1*(K3+K4+K5)*A+K6*(K2+K3+K4)*P;\nVE=NUME/"
       "DENE;\n",
       "V1=Et*K3*K5/(K3+K4+K5);\nV2=Et*K2*K4/(K3+K4+K2);\nKa = (K2*K4+K2*K5+K3*K5)/(K1*(K4+K3+K5));\n"
       "Kp = (K2*K4+K2*K5+K3*K5)/(K6*(K4+K3+K2));\nKeq=K1*K3*K5/(K2*K4*K6);\n",
       "",
       {4, 5, 6, 9, 7, 10}},
      {"Hill kinetics",
       "hill.vmr",
       1,
       3,
       1,
       1,
       {"V", "AO5", "h"},
       "VK=V*A^h/(S05)^h+A^h;\n",
       "",
       "",
       "",
       {1, 11, 12}},
      {"Hill Reversible kinetics",
       "hillrev.vmr",
       1,
       6,
       1,
       1,
       {"Vf", "Vr", "AO5", "PO5", "h"},
       "VK=(Vf*A/A05)*(1-P/A/Keq)*(A/A05+P/P05)^(h-1)/(1+(A/A05+P/P05)^h);\n",
       "",
       "",
       kHillReference,
       {13, 14, 15, 16, 17, 12}},
      // The modifier laws close one parenthesis fewer than they were first written with, so they compile.
      {"Hill Reversible kinetics with modifier",
       "hillrevmod1.vmr",
       1,
       7,
       2,
       1,
       {"Vf", "Vr", "AO5", "PO5", "MO5", "h", "a"},
       "VK=(Vf*A/A05)*(1-P/A/Keq)*(A/A05+P/P05)^(h-1)/( ((1+(M/M05)^h)/(1+a*(M/M05)^h))+(A/A05+P/P05)^h);\n",
       "",
       "",
       kHillReference,
       {13, 14, 15, 18, 19, 20, 12, 21}},
      {"Hill Reversible kinetics with two modifiers",
       "hillrevmod2.vmr",
       1,
       7,
       2,
       1,
       {"Vf", "Vr", "AO5", "PO5", "MO5", "h", "a"},
       "VK=(Vf*A/A05)*(1-P/A/Keq)*(A/A05+P/P05)^(h-1)/( ((1+(M/M05)^h)/(1+a*(M/M05)^h))+(A/A05+P/P05)^h);\n",
       "",
       "",
       ";Not available yet",
       {13, 14, 15, 18, 19, 20, 12, 21}},
      {"Substrate Inhibition",
       "subinh.vmr",
       1,
       3,
       1,
       1,
       {"V", "Ki", "Km"},
       "VK=(V*A/Kma)/(1+A/Km+A*A/Ki);\n",
       "",
       "",
       ";Substrate inhibition",
       {22, 23, 24}},
      {"Reversible Substrate Inhibition ",
       "revsubinh.vmr",
       1,
       5,
       1,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Ki"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+A/Kma+P/Kmp+A*A/Ki);\n",
       "",
       "",
       ";Substrate inhibition reversible",
       {14, 15, 25, 26, 27}},
      {"Substrate Activation",
       "subact.vmr",
       1,
       3,
       1,
       1,
       {"V", "Ksc", "Ksa"},
       "VK=(V*A*A/Ksa/Ksa)/(1+A/Ksc+A*A/Ksa/Ksa+A/Ksa);\n",
       "",
       "",
       ";Substrate activation",
       {1, 28, 29}},
      {"Not Ready Yet. Substrate Activation",
       "subact.vmr",
       1,
       3,
       1,
       1,
       {"V", "Ksc", "Ksa"},
       "VK=(V*A*A/Ksa/Ksa)/(1+A/Ksc+A*A/Ksa/Ksa+A/Ksa);\n",
       "",
       "",
       ";Not ready yet. Reversible Substrate activation",
       {1, 28, 29}},
      {"Competitive inhibition",
       "cominh.vmr",
       1,
       3,
       2,
       1,
       {"V", "Km", "Ki"},
       "VK=(V*A/Km)/(1+A/Km+B/Ki);\n",
       "",
       "",
       ";Competitive inhibition",
       {1, 30, 31, 32}},
      {"Reversible Competitive inhibition",
       "revcominh.vmr",
       1,
       5,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Ki"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+A/Kma+P/Kmp+B/Ki);\n",
       "",
       "",
       ";Reversible Competitive inhibition",
       {33, 34, 35, 36, 37, 38, 32}},
      {"NonCompetitive inhibition",
       "noncominh.vmr",
       1,
       3,
       2,
       1,
       {"V", "Km", "Ki"},
       "VK=(V*A/Km)/(1+A/Km*(1+B/Ki)+B/Ki);\n",
       "",
       "",
       ";NonCompetitive inhibition",
       {1, 30, 31, 32}},
      {"Reversible NonCompetitive inhibition",
       "revcominh.vmr",
       1,
       5,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Ki"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+B/Ki+(A/Kma+P/Kmp)*(1+B/Ki));\n",
       "",
       "",
       ";Reversible NonCompetitive inhibition",
       {33, 34, 35, 36, 37, 38, 32}},
      {"UnCompetitive inhibition",
       "uncominh.vmr",
       1,
       3,
       2,
       1,
       {"V", "Km", "Ki"},
       "VK=(V*A/Km)/(1+A/Km*(1+B/Ki));\n",
       "",
       "",
       ";UnCompetitive inhibition",
       {1, 30, 31, 32}},
      {"Reversible UnCompetitive inhibition",
       "revcominh.vmr",
       1,
       5,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Ki"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+(A/Kma+P/Kmp)*(1+B/Ki));\n",
       "",
       "",
       ";Reversible NonCompetitive inhibition",
       {33, 34, 35, 36, 37, 38, 32}},
      {"Mixed inhibition",
       "mixinh.vmr",
       1,
       4,
       2,
       1,
       {"V", "Km", "Kis", "Kic"},
       "VK=(V*A/Km)/(1+B/Kis+A/Km*(1+B/Kic));\n",
       "",
       "",
       ";Mixed inhibition",
       {1, 30, 31, 39, 40}},
      {"Reversible Mixed Inhibition",
       "revmixinh.vmr",
       1,
       6,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kis", "Kic"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+B/Kis+(A/Kma+P/Kmp)*(1+B/Kic));\n",
       "",
       "",
       ";Reversible Mixed inhibition",
       {33, 34, 35, 36, 37, 38, 39, 40}},
      // Entries 21, 23, 25 and 27 close their denominators once, as written they closed them twice.
      {"Specific Activation",
       "sa.vmr",
       1,
       3,
       2,
       1,
       {"V", "Km", "Kb"},
       "VK=(V*A/Km)/(1+Kb/B+A/Km);\n",
       "",
       "",
       ";Specific Activation kinetics",
       {1, 30, 31, 41}},
      {"Reversible Specific Activation",
       "revsa.vmr",
       1,
       5,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kb"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+P/Kmp+A/Kma+Kb/B);\n",
       "",
       "",
       ";Reversible Specific Activation",
       {33, 34, 35, 36, 37, 38, 41}},
      {"Catalytic Activation",
       "cata.vmr",
       1,
       3,
       2,
       1,
       {"V", "Km", "Kb"},
       "VK=(V*A/Km)/(1+Kb/B+A/Km*(1+Kb/B));\n",
       "",
       "",
       ";Catalytic Activation kinetics",
       {1, 30, 31, 41}},
      {"Reversible Catalytic Activation",
       "revcata.vmr",
       1,
       5,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kb"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+(P/Kmp+A/Kma)*(1+Kb/B)+Kb/B);\n",
       "",
       "",
       ";Reversible Catalytic Activation",
       {33, 34, 35, 36, 37, 38, 41}},
      {"Mixed Activation",
       "mixa.vmr",
       1,
       4,
       2,
       1,
       {"V", "Km", "Kbs", "Kbc"},
       "VK=(V*A/Km)/(1+Kbs/B+A/Km*(1+Kbc/B));\n",
       "",
       "",
       ";Mixed Activation kinetics",
       {1, 30, 31, 42, 43}},
      {"Reversible Mixed Activation",
       "revmixa.vmr",
       1,
       6,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kbs", "Kbc"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+(P/Kmp+A/Kma)*(1+Kbc/B)+Kbs/B);\n",
       "",
       "",
       ";Reversible Mixed Activation",
       {33, 34, 35, 36, 37, 38, 42, 43}},
      {"General hyperbolic modifier",
       "ghm.vmr",
       1,
       5,
       2,
       0,
       {"V", "Km", "Kd", "a", "b"},
       "VK=(V*A/Km)*(1+b/a*B/Kd)/(1+B/Kd+A/Km*(1+B/a/Kd));\n",
       "",
       "",
       ";General hyperbolic modifier kinetics",
       {1, 30, 31, 44, 45, 46}},
      {"Reversible General hyperbolic modifier",
       "revghm.vmr",
       1,
       7,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kd", "a", "b"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)*(1+b/a*B/Kd)/(1+B/Kd+(P/Kmp+A/Kma)*(1+B/a/Kd));\n",
       "",
       "",
       ";Reversible General hyperbolic modifier",
       {33, 34, 35, 36, 37, 38, 44, 45, 46}},
      // The leading "(V*" is closed at the end, so the law compiles.
      {"Allosteric Inhibition",
       "all.vmr",
       1,
       5,
       2,
       0,
       {"V", "Ka", "Kb", "L", "n"},
       "VK=(V*(1+A/Ka)^(n-1)/(L*(1+B/Kb)^n+(1+A/Ka)^n));\n",
       "",
       "",
       nullptr,
       {47, 1, 48, 49, 50}},
      {"Reversible Allosteric Inhibition",
       "revall.vmr",
       1,
       6,
       2,
       1,
       {"Vf", "Vr", "Kma", "Kmp", "Kb", "n"},
       "VK=(Vf*A/Kma-Vr*P/Kmp)/(1+A/Kma+P/Kmp+(B/Kb)^n);\n",
       "",
       "",
       ";Reversible Allosteric Inhibition",
       {33, 34, 35, 36, 37, 38, 51, 52}},
  };
  return entries;
}

template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  CopyToField(field, N, text.c_str());
}

}  // namespace

RateLawCatalogueRecord* RateLawCatalogue() {
  return catalogue;
}

void RegisterRateLawCatalogue() {
  AddModelStoreExtension(&extension);
}

int FillRateLawCatalogue() {
  if (!catalogue) return 0;
  RateLawCatalogueRecord& c = *catalogue;
  const std::vector<Entry>& entries = Entries();
  for (int i = 0; i < kCatalogueFilled; ++i) {
    const Entry& e = entries[i];
    put(c.LawName[i], e.name);
    put(c.TemplateFile[i], e.templateFile);
    c.ElementaryConstantCount[i] = e.e;
    c.KineticConstantCount[i] = e.k;
    c.SubstrateCount[i] = e.s;
    c.ProductCount[i] = e.p;
    std::string comments;
    if (i == 29)
      comments =
          std::string(";Ireversible Allosteric Inhibition (Monod-Wymen-Changeaux)") + kAllostericReference;
    else if (e.heading)
      comments = e.heading;
    for (int line : e.comments) comments += kComment[line];
    put(c.ParameterComments[i], comments);
    put(c.KineticRateLaw[i], e.kinetic);
    put(c.ElementaryRateLaw[i], e.elementary);
    if (i <= 4) put(c.KineticViaElementary[i], e.viaElementary);
    for (std::size_t k = 0; k < e.constants.size(); ++k)
      put(c.KineticConstantNames[k + 1][i], e.constants[k]);
  }
  return 0;
}

int CatalogueElementaryCount(int mechanism) {
  if (!catalogue || mechanism < 0 || mechanism >= kCatalogueEntries) return 0;
  return static_cast<int>(catalogue->ElementaryConstantCount[mechanism]);
}

int CatalogueKineticCount(int mechanism) {
  if (!catalogue || mechanism < 0 || mechanism >= kCatalogueEntries) return 0;
  const int count = static_cast<int>(catalogue->KineticConstantCount[mechanism]);
  return count < kConstantNameRows ? count : kConstantNameRows - 1;
}
