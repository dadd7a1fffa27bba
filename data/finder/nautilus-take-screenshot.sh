#!/bin/sh
exec @QUORVEL_FINDER@ take-screenshot
