# Sourced by tools/demo.sh and tools/history-shot.sh: sim_telnet_ini TITLE PORT prints a
# telnet.ini for a client of leitwerk-sim on 127.0.0.1:PORT, with the simulator's test login
# (wache1/geheim) in line 5, automatic start, saving on, every kind of alarm shown.
sim_telnet_ini() {
    local line='%-20s%s\r\n'
    printf '%s\\TELNET.INI\r\n' "$1"
    printf "$line" 127.0.0.1 "//IP-Adr. Server"
    printf "$line" "$2" "//Port FUNKWART"
    printf "$line" wache1 "//User"
    printf "$line" geheim "//Passwort"
    printf "$line" 1 "//autom. Start (0=nein)"
    printf "$line" 0 "//minimiert (0=nein)"
    printf "$line" 1 "//speichern (0=nein)"
    printf "$line" 111 "//ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)"
}
