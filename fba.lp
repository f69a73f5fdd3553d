max:  + BIOMASS ;

A_C:	 - decay = 0 ;
B_C:	 + decay = 0 ;

