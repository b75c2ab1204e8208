#pragma once

#include "sim/modem.h"

namespace sim {

/// The tables of product numbers and versions.
class Versions : public Feature {
public:
    explicit Versions(Modem& modem);

    /// What *EEVINFO answers, by its argument.
    std::map<int, std::vector<std::string>> tables = {
        {1,
         {"Model.................... K9000", "Product Number........... VM 131 18/1",
          "Revision................. R1C", "FW Product............... FW 901 7640/1",
          "FW Version............... R2A07", "Cust. Product............ CU 173 0424/2",
          "Cust. Version............ R1A", "Config. Set Product...... CS 901 7629/1",
          "Config. Set Revision..... R3B", "Network Customization.... Default"}}};
    /// The older modem has *EVERS instead.
    std::vector<std::string> olderTable = {"Product Number  VM 131 13/2", "Revision        R1N",
                                           "Software Product FW 901 3951", "Customization Product CU 173 0220",
                                           "Customization Version R1F"};
};

}  // namespace sim
