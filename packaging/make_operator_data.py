#!/usr/bin/env python3
"""Makes ConnectionProfiles.csv and the network list from the mobile-broadband-provider-info database."""

import argparse
import ipaddress
import re
import unicodedata
from collections import defaultdict
from dataclasses import dataclass, field
from pathlib import Path
from xml.etree import ElementTree

VERSION_MARKER = "19073-QLV105034"
MAX_LINE = 199
MAX_NAME = 49
MAX_ACCOUNT_FIELD = 39
MAX_MNCS_IN_LINE = 12
# The service gives up choosing among more profiles than this.
MAX_MATCHES = 30
MAX_SHORT_NAME = 15
MAX_LONG_NAME = 23

# What these networks call themselves, where the database has the name of the company.
NETWORK_NAMES = {
    ("208", "01"): "Orange F",
    ("505", "01"): "Telstra Mobile",
    ("505", "02"): "YES OPTUS",
    ("505", "03"): "vodafone AU",
    ("505", "06"): "3TELSTRA",
    ("510", "89"): "3",
}


@dataclass
class Account:
    apn: str
    plan: str = ""
    user: str = ""
    password: str = ""
    authentication: str = ""
    dns: list = field(default_factory=list)


@dataclass(eq=False)
class Provider:
    name: str
    networks: list
    accounts: list
    # It owns its networks; the others on them resell.
    primary: bool = False


TEST_NETWORK = Provider("Test Network", [("001", "01")], [Account("internet")], primary=True)


def plain_name(text):
    """The text in Latin-1, without the separators of either file."""

    def spell(character):
        if ord(character) <= 0xFF:
            return character
        return unicodedata.normalize("NFKD", character).encode("ascii", "ignore").decode()

    return " ".join(re.sub(r'[,#|"]', " ", "".join(map(spell, text))).split())


def name_of(element):
    """The first of its names of which something is left in Latin-1."""
    names = (plain_name(name.text or "") for name in element.findall("name"))
    return next((name for name in names if re.search(r"\w", name)), "")


def is_ipv4(text):
    try:
        return bool(ipaddress.IPv4Address(text))
    except ValueError:
        return False


def read_account(apn):
    """None unless it leads to the internet and fits the file: a login that was cut to fit would be useless."""
    usage = apn.find("usage")
    if usage is not None and "internet" not in usage.get("type"):
        return None
    authentication = apn.find("authentication")
    servers = ((dns.text or "").strip() for dns in apn.findall("dns"))
    account = Account(
        apn=apn.get("value").strip() or "blank",
        plan=name_of(apn),
        user=apn.findtext("username", "").strip(),
        password=apn.findtext("password", "").strip(),
        authentication="" if authentication is None else authentication.get("method"),
        dns=[server for server in servers if is_ipv4(server)],
    )
    fits = all(
        len(text) <= MAX_ACCOUNT_FIELD and text.isascii() and text.isprintable() and "," not in text
        for text in (account.apn, account.user, account.password)
    )
    return account if fits else None


def read_providers(database):
    for provider in ElementTree.parse(database).iter("provider"):
        ids = {(id.get("mcc"), id.get("mnc")) for id in provider.findall("gsm/network-id")}
        networks = sorted(id for id in ids if re.fullmatch(r"\d{3} \d{2,3}", " ".join(id)))
        accounts = [account for account in map(read_account, provider.findall("gsm/apn")) if account]
        if networks and name_of(provider):
            yield Provider(name_of(provider), networks, accounts, provider.get("primary") == "true")


def by_network(providers):
    """The providers on each network, the primary ones first."""
    networks = defaultdict(list)
    for provider in sorted(providers, key=lambda provider: not provider.primary):
        for network in provider.networks:
            networks[network].append(provider)
    return networks


def preferred_providers(providers):
    """Whose first account is chosen without asking. Where that leaves several, the user has to choose."""
    preferred = {}
    for network, sharing in by_network(providers).items():
        preferred[network] = ([provider for provider in sharing if provider.primary] or sharing)[:MAX_MATCHES]
    return preferred


def profile_line(mcc, mncs, name, account, auto_load, operator):
    dns1, dns2 = (account.dns + ["", ""])[:2]
    columns = [mcc, "T" if len(mncs[0]) == 3 else "F", ";".join(mncs), name[:MAX_NAME].strip()]
    columns += [account.apn, account.user, account.password, dns1, str(int(auto_load))]
    # The database knows neither secondary APNs nor SUPL servers.
    columns += ["", dns2, account.authentication, "", "", "", ""]
    for extended_name in (operator[:MAX_NAME].strip(), ""):
        line = ",".join(columns + [extended_name, "IPV4"])
        if len(line) <= MAX_LINE:
            return line
    raise ValueError(f"the profile of {name} does not fit a line")


def profile_lines(providers):
    providers = [provider for provider in providers if provider.accounts]
    preferred = preferred_providers(providers)
    for provider in providers:
        for index, account in enumerate(provider.accounts):
            name = f"{provider.name} ({account.plan or account.apn})" if index > 0 else provider.name
            groups = defaultdict(list)
            for mcc, mnc in provider.networks:
                groups[mcc, len(mnc), index == 0 and provider in preferred[mcc, mnc]].append(mnc)
            for (mcc, _, auto_load), mncs in groups.items():
                for start in range(0, len(mncs), MAX_MNCS_IN_LINE):
                    part = mncs[start : start + MAX_MNCS_IN_LINE]
                    yield profile_line(mcc, part, name, account, auto_load, provider.name)


def network_lines(providers):
    names = {network: sharing[0].name for network, sharing in by_network(providers).items()} | NETWORK_NAMES
    for (mcc, mnc), name in sorted(names.items()):
        yield f"{mcc}{mnc:F<3}#{name[:MAX_SHORT_NAME].strip()}#{name[:MAX_LONG_NAME].strip()}"


def write(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode("latin-1"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("database", type=Path, help="serviceproviders.xml")
    parser.add_argument("output", type=Path, help="the folder to write to")
    parser.add_argument("--version", required=True, help="the product's version")
    arguments = parser.parse_args()

    providers = [*read_providers(arguments.database), TEST_NETWORK]
    origin = "Made from mobile-broadband-provider-info, which is in the public domain."
    arguments.output.mkdir(parents=True, exist_ok=True)
    write(arguments.output / "ConnectionProfiles.csv",
          [f";{VERSION_MARKER} {arguments.version}", f"; {origin}", *profile_lines(providers)])
    write(arguments.output / "NetworkList.txt",
          [*network_lines(providers), "|", "# PLMN id, short name, long name", f"# {origin}"])


if __name__ == "__main__":
    main()
