/*
 * Connects the catalogue-based designers to the engine: one file-local instance forwards each
 * NetworkDesigners call, and InstallNetworkDesigners registers the rate-law catalogue before
 * installing that instance.
 */
#include "network/model_designers.h"

#include "engine/tasks/model_tasks.h"
#include "network/rate_law_catalogue.h"
#include "network/section_writers.h"

namespace {

class CatalogueDesigners : public NetworkDesigners {
 public:
  void metaboliteDesigner() override { MetaboliteDesigner(); }
  void createFluxModel() override { CreateFluxModel(); }
  int maximalRateConstants(int mechanism) override { return CatalogueElementaryCount(mechanism); }
  std::string extraParameters() override { return RateLawConstantDefinitions(); }
};

CatalogueDesigners designers;

}  // namespace

void InstallNetworkDesigners() {
  RegisterRateLawCatalogue();
  SetNetworkDesigners(&designers);
}
