#!/bin/sh
# Nautilus runs a script in the folder on show and passes the selected names as arguments.
exec @QUORVEL_FINDER@ change-date "$@"
