/*
 * Hands the command line to hostMain and returns its exit status.
 */
#include "host/host_main.h"

int main(int argc, char *argv[])
{
    return kelvo::hostMain(argc, argv);
}
